/*
 * Puts together the model, system and id that stand for this device. Model and system come from
 * uname(), with the Android bridge asked first for the model there. The id is taken from the
 * bridge on Android, then from the kept file, and is made from random bytes when neither gives
 * one. That file is what carries a made id from one run to the next.
 */
#include "engine/platform/device_identity.hpp"

#include <sys/random.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <fstream>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#ifdef __ANDROID__
#include "engine/platform/android/android_bridge.hpp"
#endif

namespace zl {

namespace {

bool valid_id(const std::string& s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string new_id() {
    unsigned char raw[16];
    size_t got = 0;
    // getrandom() may hand back fewer bytes than asked, so the loop goes on from got until all 16
    // are filled.
    while (got < sizeof raw) {
        ssize_t n = getrandom(raw + got, sizeof raw - got, 0);
        if (n <= 0) continue;
        got += size_t(n);
    }
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        // High half first: byte 0xa7 adds "a7", so 16 bytes give the 32 digits valid_id() asks
        // for.
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

}  // namespace

DeviceIdentity device_identity() {
    DeviceIdentity d;
    utsname u{};
    if (uname(&u) == 0) {
#ifdef __ANDROID__
        // The phone's model from the platform (Build.MODEL); the processor only without it.
        d.model = android::device_model();
        if (d.model.empty()) d.model = std::string("android (") + u.machine + ")";
#else
        d.model = std::string("desktop (") + u.machine + ")";
#endif
        d.os = std::string(u.sysname) + " " + u.release;
    } else {
        d.model = "desktop";
        d.os = "unknown";
    }
#ifdef __ANDROID__
    // The phone's own id; the kept file (in the app's files folder) only when it gives none.
    if (std::string id = android::device_id(); !id.empty()) {
        d.device_id = id;
        return d;
    }
#endif
    auto file = paths::data_dir() / "device-id";
    {
        std::ifstream in(file);
        std::string id;
        if (in && std::getline(in, id) && valid_id(id)) {
            d.device_id = id;
            return d;
        }
    }
    d.device_id = new_id();
    // Written beside the real file and renamed over it, so a run that dies halfway leaves no
    // partial id under the real name. The block closes the stream before the rename.
    auto tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << d.device_id << "\n";
        if (!out) {
            log::warn("cannot keep the device id in {}: this run signs in as a new player",
                      file.string());
            return d;
        }
    }
    ::chmod(tmp.c_str(), 0600);
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) log::warn("cannot keep the device id in {}: {}", file.string(), ec.message());
    return d;
}

}  // namespace zl
