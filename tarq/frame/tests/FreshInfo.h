#pragma once
// Puts the process's frame record back as a new process has it.

#include "libmesquite/include/BtWifiPackets.h"
#include "tarq/frame/QlmInfo.h"

namespace frame_test {

// The frame's record (QlmInfo::GetInstance()) is the process's one instance, made on first use
// and kept, as the daemon keeps it for its life. A case that drives it (the frame's handlers, the
// threads that share it) leaves its start-up, its flags, its states and its lists behind; this
// gives every one of them the value a new record has, through the record's own setters, so that
// the next case in any order meets the record as the daemon's first message does.
inline void restoreInfoAsNew()
{
    qlm::QlmInfo* info = qlm::QlmInfo::GetInstance();
    const qlm::QlmInfo fresh;
    // Out of the start-up first: the emergency call is then stored without a change reported,
    // and the power and the USB scan are set back without the start-up completing again.
    info->SetSystemStartUp(false);
    info->SetECall(fresh.GetECall());
    info->CheckPowerState(false);
    info->SetUsbScanDone(fresh.GetUsbScanDone());
    info->SetSystemStartUp(fresh.GetSystemStartUp());
    info->CheckPowerState(fresh.GetPowerStateAvailable());
    info->SetFactoryReset(fresh.GetFactoryReset());
    info->SetPasskeyShown(fresh.GetPasskeyShown());
    info->SetHMIRequest(fresh.GetHMIRequest());
    info->SetDrivingInfo(fresh.GetDrivingInfo());
    info->SetAPActivateRequestedByHmi(fresh.GetAPActivateRequestedByHmi());
    info->SetBtAlive(fresh.GetBtAlive());
    info->SetBtState(fresh.GetBtState());
    info->SetWlanAlive(fresh.GetWlanAlive());
    info->SetWlanAPState(fresh.GetWlanAPState());
    info->SetWlanBand(fresh.GetWlanBand());
    info->SetAaDeviceId(fresh.GetAaDeviceId().c_str());
    info->PopAllDiscoveredDev();
    const qlm::Indicate_Update_BT_Trust_Device noTrusted {};
    info->ParseTrustedDevices(&noTrusted);
}

} // namespace frame_test
