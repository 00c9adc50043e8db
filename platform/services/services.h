#pragma once
// What the game asks of the machine it runs on: where its files live, quitting, opening a
// web page, whether there is a network, memory size and a stable device id.
#include <functional>
#include <optional>
#include <string>

struct sockaddr;

namespace eng {

// The machine kind the game was built for. We build for Linux desktops; the phone kinds are
// there for the code that acts only on phones.
enum class RuntimePlatform { LinuxPlayer = 0, Android = 1, IPhonePlayer = 2 };

enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2
};

class Application {
public:
    // explicitDir (from --data-dir) if given, else $XDG_DATA_HOME/gearloft when that is set
    // and absolute, else $HOME/.local/share/gearloft. Creates it with its parents and returns
    // it as an absolute path; throws std::runtime_error if it cannot.
    static std::string resolveDataDir(const std::optional<std::string>& explicitDir);
    static void setPersistentDataPath(const std::string& dir);
    static const std::string& persistentDataPath();

    // Asks the frame loop to stop after this frame.
    static void Quit();
    static bool quitRequested();
    static void resetQuit();

    // Only http:// and https:// addresses with a host are opened; anything else is refused
    // and logged. Returns whether the browser was launched.
    static bool OpenURL(const std::string& url);
    // Replaces the browser launcher (tests, headless runs); nullptr restores xdg-open.
    static void setUrlLauncher(std::function<bool(const std::string&)> launcher);

    // Read from the machine's interfaces; nothing is sent. Cheap enough to poll.
    static NetworkReachability internetReachability();
    static bool internetReachable() {
        return internetReachability() != NetworkReachability::NotReachable;
    }
    // true/false forces the answer (console "network on|off", --offline); nullopt clears it.
    static void setReachabilityOverride(std::optional<bool> reachable);

    // What this build runs on, unless a test pretends otherwise.
    static RuntimePlatform platform();
    static bool isMobilePlatform() {
        return platform() == RuntimePlatform::Android ||
               platform() == RuntimePlatform::IPhonePlayer;
    }
    // A test pretending to be a phone; nullopt gives the build's own answer again.
    static void setPlatformOverride(std::optional<RuntimePlatform> p);

    // Frames a second the window paces itself to; 0 or less: the platform's own pace
    // (default -1). Kept in display.cpp with the other display settings.
    static int targetFrameRate();
    static void setTargetFrameRate(int fps);
};

class SystemInfo {
public:
    // Physical memory in MB.
    static int systemMemorySize();
    // 32 hex characters, made once and kept in <data folder>/device_id.
    static std::string deviceUniqueIdentifier();
    static void resetCacheForTests();
};

namespace net {
// Whether an interface with these flags and this address gives a way off the machine:
// up, IPv4 or IPv6, not loopback, not IPv6 link-local.
bool countsAsReachable(const sockaddr* address, unsigned int flags);
}  // namespace net

}  // namespace eng
