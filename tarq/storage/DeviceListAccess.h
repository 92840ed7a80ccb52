#pragma once
// Access to the device-list objects, which hold link keys and Wi-Fi passphrases.

#include <string>
#include <sys/types.h>

// The device-list objects hold link keys and Wi-Fi passphrases, so no object is readable by
// every local user: the daemon owns them, and one group (a setting) may read them.
namespace tarq::storage {

constexpr mode_t kDeviceListObjectMode = 0640;  // owner read-write, group read

// The group given to every object the daemon creates: TARQ_FILE_GROUP (a group name or a
// number), or the process's own group when unset. False when the setting names no known
// group; gid is then the process's own group.
bool deviceListGroup(gid_t& gid);

// Gives an open object its mode and group. Answers false with the error number in errnum
// when the system refuses or the group is unknown (EINVAL). The mode is set first, so it
// holds even when the group cannot be given.
bool restrictObjectAccess(int fd, int& errnum);

// Whether an open object belongs to this process's user. An object that another user made
// under one of the device-list names stays readable by that user whatever mode it is given,
// so the daemon never puts secrets into it.
bool isOwnObject(int fd);

} // namespace tarq::storage
