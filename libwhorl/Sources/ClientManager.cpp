// The switch's registry of clients: registration, pairing and look-ups under one mutex.
#include "libwhorl/Sources/ClientManager.h"

#include "libtundra/Sources/LOG/iAP2Log.h"
#include "libtundra/Sources/UTILS/iAP2Status.h"
#include "libwhorl/Sources/iAp2IpcHeader.h"

namespace whorl {

namespace {

void setError(int* error, int value)
{
    if (error != nullptr) {
        *error = value;
    }
}

} // namespace

ClientInfo* ClientManager::find_l(int fd)
{
    auto found = mClientInfoMap.find(fd);
    if (found == mClientInfoMap.end()) {
        IAP2_LOGE("%s: Fd[%d] Client not found!!!\n", __func__, fd);
        return nullptr;
    }
    return &found->second;
}

void ClientManager::unpairFrom_l(int fd)
{
    for (auto& entry : mClientInfoMap) {
        if (entry.second.destFd == fd) {
            entry.second.destFd = 0;
        }
    }
}

bool ClientManager::registerClient(int fd, int32_t clientType, int32_t appMode, int32_t devicePath)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mClientInfoMap[fd] = ClientInfo{fd, 0, clientType, appMode, devicePath};
    IAP2_LOGI("%s: Fd[%d] Client Registered. ClientType :[%s], Mode[%s], DevicePath :[%s], ClientInfoMap.size : "
              "[%lu]!!!\n",
              __func__, fd, clientTypeName(clientType), appModeName(appMode), devicePathName(devicePath),
              static_cast<unsigned long>(mClientInfoMap.size()));
    if (mClientInfoMap.size() < kTotalDeviceType) {
        return false;
    }
    int devices = 0;
    for (const auto& entry : mClientInfoMap) {
        if (entry.second.clientType == DEVICE_TYPE) {
            ++devices;
        }
    }
    if (devices < kTotalDeviceType) {
        return false;
    }
    IAP2_LOGD("%s: Registered DEVICE_TYPE[%d] TOTAL_DEVICE_TYPE[%d]\n", __func__, devices, kTotalDeviceType);
    return true;
}

bool ClientManager::registerClient(int fd)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mClientInfoMap[fd] = ClientInfo{fd, 0, 0, 0, 0};
    IAP2_LOGI("%s: Fd[%d] Client Registered. ClientInfoMap.size : [%lu]!!!\n", __func__, fd,
              static_cast<unsigned long>(mClientInfoMap.size()));
    return true;
}

bool ClientManager::deregisterClient(int fd)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (find_l(fd) == nullptr) {
        return false;
    }
    unpairFrom_l(fd);
    mClientInfoMap.erase(fd);
    IAP2_LOGI("%s: Fd[%d] Client Deregistered!!!\n", __func__, fd);
    return true;
}

bool ClientManager::initClient(int fd)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ClientInfo* client = find_l(fd);
    if (client == nullptr) {
        return false;
    }
    unpairFrom_l(fd);
    client->destFd = 0;
    client->appMode = AM_NONE;
    IAP2_LOGI("%s: Fd[%d] Client Initialized!!!\n", __func__, fd);
    return true;
}

bool ClientManager::matchClient(int fd, int* error)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto self = mClientInfoMap.find(fd);
    if (self != mClientInfoMap.end() &&
        (self->second.clientType == APPLICATION_TYPE || self->second.clientType == DEVICE_TYPE)) {
        const int32_t otherType = self->second.clientType == APPLICATION_TYPE ? DEVICE_TYPE : APPLICATION_TYPE;
        for (auto& entry : mClientInfoMap) {
            ClientInfo& other = entry.second;
            if (other.clientType == otherType && other.appMode == self->second.appMode) {
                self->second.destFd = other.srcFd;
                other.destFd = self->second.srcFd;
                if (otherType == DEVICE_TYPE) {
                    IAP2_LOGD("%s: application client fd[%d] matched device client fd[%d] found!!!\n", __func__, fd,
                              other.srcFd);
                } else {
                    IAP2_LOGD("%s: device client fd[%d] matched application client fd[%d] found!!!\n", __func__, fd,
                              other.srcFd);
                }
                setError(error, 0);
                return true;
            }
        }
    }
    IAP2_LOGE("%s: Fd[%d] Client not found!!!\n", __func__, fd);
    setError(error, kIAP2NotHandledErr);
    return false;
}

int ClientManager::findDestination(int fd, int* error)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ClientInfo* client = find_l(fd);
    if (client == nullptr) {
        setError(error, kIAP2NotFoundErr);
        return -1;
    }
    IAP2_LOGD("%s: Fd[%d] Client has found destination Fd[%d]!!!\n", __func__, fd, client->destFd);
    setError(error, 0);
    return client->destFd;
}

int ClientManager::findDevicePath(int32_t clientType, int32_t devicePath, int* error)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& entry : mClientInfoMap) {
        if (entry.second.clientType == clientType && entry.second.devicePath == devicePath) {
            setError(error, 0);
            return entry.second.srcFd;
        }
    }
    setError(error, kIAP2NotFoundErr);
    return -1;
}

int ClientManager::findAppMode(int32_t appMode, int* error)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& entry : mClientInfoMap) {
        if (entry.second.clientType == APPLICATION_TYPE && entry.second.appMode == appMode) {
            setError(error, 0);
            return entry.second.srcFd;
        }
    }
    setError(error, kIAP2NotFoundErr);
    return -1;
}

bool ClientManager::setClientType(int fd, int32_t clientType)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ClientInfo* client = find_l(fd);
    if (client == nullptr) {
        return false;
    }
    client->clientType = clientType;
    IAP2_LOGI("%s: Fd[%d] Client's type is %s!!!\n", __func__, fd, clientTypeName(clientType));
    return true;
}

bool ClientManager::setMode(int fd, int32_t appMode)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ClientInfo* client = find_l(fd);
    if (client == nullptr) {
        return false;
    }
    client->appMode = appMode;
    IAP2_LOGI("%s: Fd[%d] Client's mode is %s!!!\n", __func__, fd, appModeName(appMode));
    return true;
}

bool ClientManager::setDevicePath(int fd, int32_t devicePath)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ClientInfo* client = find_l(fd);
    if (client == nullptr) {
        return false;
    }
    client->devicePath = devicePath;
    IAP2_LOGI("%s: Fd[%d] Client's device path is %s!!!\n", __func__, fd, devicePathName(devicePath));
    return true;
}

std::size_t ClientManager::getClientSize()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mClientInfoMap.size();
}

bool ClientManager::getClientInfoFromIndex(int index, ClientInfo* out)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (index < 0 || static_cast<std::size_t>(index) >= mClientInfoMap.size() || out == nullptr) {
        IAP2_LOGE("%s: Index[%d] Client not found!!!\n", __func__, index);
        return false;
    }
    auto at = mClientInfoMap.begin();
    std::advance(at, index);
    *out = at->second;
    return true;
}

int ClientManager::getClinetDestFdFromIndex(int fd)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ClientInfo* client = find_l(fd);
    return client != nullptr ? client->destFd : -1;
}

} // namespace whorl
