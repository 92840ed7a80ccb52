// Tests of QlmRequest.
#include "tarq/procedure/QlmRequest.h"

#include <gtest/gtest.h>

namespace {

TEST(QlmRequestTest, EachRecordAnswersOnlyItsOwnKindOfRequest)
{
    const QlmReqClient client("1", TECH_CARPLAY_WIRED, APPREQ_TECHNOLOGY_STOP);
    const QlmReqReconnector reconnector(REC_REQ_START_FROM_APP, "2", TECH_HFP, true, 5);
    const QlmReqController controller("3", TECH_ANDROIDAUTO_WIRED, CON_REQ_FACTORY_RESET);

    APP_REQUEST_e app = APPREQ_REQUEST_MAX;
    RECONNECTOR_REQUEST_e rec = REC_REQ_MAX;
    CONTROLLER_REQUEST_e con = CON_REQ_MAX;
    for (const QlmRequest* other : {static_cast<const QlmRequest*>(&reconnector), static_cast<const QlmRequest*>(&controller)}) {
        other->getRequest(app);
    }
    client.getRequest(rec);
    client.getRequest(con);
    EXPECT_EQ(app, APPREQ_REQUEST_MAX);
    EXPECT_EQ(rec, REC_REQ_MAX);
    EXPECT_EQ(con, CON_REQ_MAX);

    client.getRequest(app);
    reconnector.getRequest(rec);
    controller.getRequest(con);
    EXPECT_EQ(app, APPREQ_TECHNOLOGY_STOP);
    EXPECT_EQ(rec, REC_REQ_START_FROM_APP);
    EXPECT_EQ(con, CON_REQ_FACTORY_RESET);
    EXPECT_EQ(client.getType(), REQ_TYPE_CLIENT);
    EXPECT_EQ(reconnector.getType(), REQ_TYPE_RECONNECTOR);
    EXPECT_EQ(controller.getType(), REQ_TYPE_CONTROLLER);
    EXPECT_EQ(reconnector.getRequestCode(), static_cast<uint32_t>(REC_REQ_START_FROM_APP));
    EXPECT_TRUE(reconnector.getNeedToCheckSkipPontiloOn1stRound());
    EXPECT_FALSE(client.getNeedToCheckSkipPontiloOn1stRound());
    EXPECT_EQ(reconnector.getSequence(), 5u);
}

TEST(QlmRequestTest, AResultIsStoredByMarkingAndTheLastMarkWins)
{
    QlmReqClient request("1", TECH_CARPLAY_WIRED, APPREQ_TECHNOLOGY_START);
    VOSK_RESULT_e result = VOSKRES_NONE;
    EXPECT_FALSE(request.getResult(result));
    EXPECT_EQ(result, VOSKRES_NONE);

    request.setResult(VOSKRES_FAIL);
    request.setResult(VOSKRES_TIMEOUT);

    EXPECT_TRUE(request.getResult(result));
    EXPECT_EQ(result, VOSKRES_TIMEOUT);
}

} // namespace
