#pragma once
// What the game tells the backend about the device it signs in from. On Android the id is the
// device's own (Settings.Secure "android_id", through the Android bridge); on the desktop
// it is a random id made once and kept in the data folder ("device-id"), so each profile
// (--data-dir) is its own player. The id is a credential: it is never logged.
#include <string>

namespace zl {

struct DeviceIdentity {
    std::string device_id;
    std::string model;  // "desktop (x86_64)"
    std::string os;     // "Linux 6.1.0-18-amd64"
};

// Reads or makes the id; a file that is unreadable or malformed is replaced by a new id.
DeviceIdentity device_identity();

}  // namespace zl
