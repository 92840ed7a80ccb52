#pragma once

namespace vyn::core {

// Puts the smartphone-integration server behind the phone-connection server's queued
// records: after each device list it ends the sessions of the projection services that went
// and hands the services that were made or whose state changed to the server's phone-services
// update; after a merge of two records of one phone it sets the session resource's merge
// flag. Installed once, after the phone-connection server.
void watchPhoneServices();

} // namespace vyn::core
