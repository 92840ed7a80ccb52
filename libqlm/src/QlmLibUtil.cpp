// Which devices a client asks for, and the services that fall under each filter.
#include "QlmLibUtil.h"

#include <cstdlib>
#include <fstream>

#include <glib.h>

#include "common/Settings.h"
#include "libqlm/src/QlmLibLog.h"

bool QlmLibUtil::isServiceMatched(DEV_FILTER_TYPE_e _filter, SERVICE_e _service)
{
    switch (_filter) {
    case DEV_FILTER_TYPE_0:
        return _service == 1 || _service == 4 || _service == 7;
    case DEV_FILTER_TYPE_1:
        return _service == 2 || _service == 5 || _service == 8;
    }
    return false;
}

std::string QlmLibUtil::getClientName()
{
    std::ifstream comm("/proc/self/comm");
    std::string name;
    if (comm) {
        std::getline(comm, name);
    }
    return name;
}

std::string QlmLibUtil::toValidUtf8(const std::string& _text)
{
    if (g_utf8_validate(_text.data(), static_cast<gssize>(_text.size()), nullptr)) {
        return _text;
    }
    gchar* valid = g_utf8_make_valid(_text.data(), static_cast<gssize>(_text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

int qlml::millisecondsSetting(const char* name, int defaultMs)
{
    const std::string text = zorv::setting(name, "");
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end == nullptr || *end != '\0' || value <= 0 || value > 3600000) {
        return defaultMs;
    }
    return static_cast<int>(value);
}
