#pragma once

// Display names of the event catalogue for the log: the enumerator name in
// parentheses, e.g. "(MSG_GRP_APP)" or "(REC_MSG_RECONNECT_DONE)".
// Values that have no name give "" so that the caller logs the number alone.

const char* getMessageGroupName(int group);

// The group decides which table is used: 1000 is "(QLM_COMM_MSG_CHECK_TO_BT)"
// in the medium group and "(QLM_COMM_MSG_TIMEOUT_SESSION)" in the timer group.
const char* getMessageName(int group, int message);
