// The tests' private roots and the recording output.
#include "qorvant/vorsk/tests/VorskTest.h"

#include "platform/shm/SsmInterface.h"
#include "testsupport/TestIsolation.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace qlm::usb::test {

void RecordingOutput::Push(Queue queue, unsigned long type, unsigned int length, const char* data)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPushed.push_back(Pushed{queue, type, std::string(data, length)});
}

void RecordingOutput::Send(const unsigned short* ids, unsigned int count, unsigned int length, const char* data)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSent.push_back(Sent{std::vector<unsigned short>(ids, ids + count), std::string(data, length)});
}

std::vector<Pushed> RecordingOutput::pushed() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPushed;
}

std::vector<Sent> RecordingOutput::sent() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSent;
}

std::vector<Pushed> RecordingOutput::pushedFrom(std::size_t first) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return std::vector<Pushed>(mPushed.begin() + static_cast<std::ptrdiff_t>(std::min(first, mPushed.size())),
                               mPushed.end());
}

std::vector<Sent> RecordingOutput::sentFrom(std::size_t first) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return std::vector<Sent>(mSent.begin() + static_cast<std::ptrdiff_t>(std::min(first, mSent.size())), mSent.end());
}

std::size_t RecordingOutput::sentCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSent.size();
}

std::vector<std::uint32_t> RecordingOutput::pushedIds(Queue queue) const
{
    std::vector<std::uint32_t> ids;
    for (const Pushed& push : pushed()) {
        if (push.queue == queue && push.bytes.size() >= 8) {
            std::uint32_t id = 0;
            std::memcpy(&id, push.bytes.data() + 4, 4);
            ids.push_back(id);
        }
    }
    return ids;
}

std::vector<std::string> RecordingOutput::sentTo(unsigned short id) const
{
    std::vector<std::string> packets;
    for (const Sent& send : sent()) {
        for (unsigned short to : send.ids) {
            if (to == id) {
                packets.push_back(send.bytes);
            }
        }
    }
    return packets;
}

void RecordingOutput::clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPushed.clear();
    mSent.clear();
}

VorskTest::VorskTest() : mSys(mRoot.file("sys")), mMountParent(mRoot.file("mnt")), mMount(mMountParent + "/vorsk")
{
    std::filesystem::create_directories(mSys);
    std::filesystem::create_directories(mMount);
    std::filesystem::create_directories(mRoot.file("ssm"));
    const std::string prefix = "/vorsk-" + zorv::test::isolatedSettings().objectTag + ".";
    mSettings.set("SSM_SHM_PREFIX", prefix);
    mSettings.set("SSM_PERSIST_DIR", mRoot.file("ssm"));
    mSettings.set("VORSK_SYS_ROOT", mSys);
    mSettings.set("VORSK_DEV_ROOT", mRoot.file("dev"));
    mSettings.set("VORSK_MOUNT_ROOT", mMountParent);
}

VorskTest::~VorskTest()
{
    ssm::removeBlock(ssmID::e_SSM_USB_CERT);
    ssm::removeBlock(ssmID::e_SSM_USB_CERT_PERSIST);
}

void VorskTest::writeSys(const std::string& path, const std::string& content)
{
    const std::filesystem::path file(mSys + path);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

std::string VorskTest::readSys(const std::string& path) const
{
    std::ifstream in(mSys + path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace qlm::usb::test
