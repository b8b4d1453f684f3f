// The fake camera's settings: answers "<word> -act list" with the stored values the way a camera
// lists them ("[Success]key=value;key=value;...", grouped channels starting "id=N;" or items
// starting "index=N;", login accounts each ended by "#"), and applies "<word> -act set -key
// value -key 'text' ..." to the store, so a test can write, list again and compare. "sysctrl"
// lists the reboot schedule and takes the reboot and reset commands ("-cmd N"). Switches make
// it misbehave like real cameras do: "[Error]" replies, keys left out, keys listed in a
// hostile order, blanks or line ends after the separators, overlong values.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vxp_responder.h"

namespace vs::test {

class SettingsStore : public VxpResponder {
public:
    // A plausible camera: every configuration word with a full set of values.
    SettingsStore();

    std::string answer(const std::string& cmd) override;

    // ---- switches ----
    // Answer "[Error]" to every command of word ("*": every command).
    void refuse(const std::string& word, bool on = true);
    // List word without key (in every group).
    void dropKey(const std::string& word, const std::string& key);
    // List groups last first and, inside each group, longer keys first: a key that ends
    // another key ("enable" / "screenenable", "fps" / "fixfps", "x0" / "dx0", "mode" /
    // "rtspmode") comes after it. Account lists keep their count ahead of the accounts.
    void setHostileOrder(bool on);
    // Put text (blanks, tabs, line ends) after every ";" of a listing, as some firmware does.
    void setSeparatorTail(const std::string& text);
    // Replace the value of key (group as for setValue) with n characters 'x'.
    void setOverlong(const std::string& word, const std::string& key, size_t n, int group = -1);

    // ---- direct access ----
    // group -1: the keys outside the numbered groups (or, when the word has no header key of
    // that name, the first group holding it); group N: the group "id=N" / "index=N" (created).
    std::string value(const std::string& word, const std::string& key, int group = -1) const;
    void setValue(const std::string& word, const std::string& key, const std::string& value,
                  int group = -1);
    void removeGroup(const std::string& word, int group);
    // The running time "sysctrl -act list" reports after "System_Uptime#" (up to a ",").
    std::string uptime() const;
    // Commands received, oldest first.
    std::vector<std::string> commands() const;
    size_t commandCount() const;

private:
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    struct Group {
        std::string marker;  // "id=N" / "index=N", empty for the header
        Pairs kv;
    };
    struct Config {
        std::string markerKey;  // "id", "index" or empty
        std::string groupEnd;   // listed after each group's keys ("#" for accounts)
        std::vector<Group> groups;  // groups[0] is the header
        std::set<std::string> readOnly, writeOnly, dropped;
        std::map<std::string, std::string> written;  // write-only keys as last set
    };

    void load(const std::string& word, const std::string& body, const std::string& markerKey = "",
              std::set<std::string> readOnly = {}, std::set<std::string> writeOnly = {},
              const std::string& groupEnd = "");
    std::string list(const Config& c) const;
    std::string set(const std::string& word, Config& c, const std::vector<std::string>& tokens);
    static Group* findGroup(Config& c, const std::string& marker);
    static std::string* findKey(Group& g, const std::string& key);

    mutable std::mutex mu_;
    std::map<std::string, Config> configs_;
    std::set<std::string> refused_;
    std::string uptime_ = "3 days 04:05:06";
    bool hostile_ = false;
    std::string separatorTail_;
    std::vector<std::string> commands_;
};

// In-process carrier for config_manage_get_config / config_manage_set_config: ctx is a
// VxpResponder; the reply is cut to the buffer like a datagram would be.
int responder_transport(void* ctx, const char* cmd, char* reply, size_t replySize);

}  // namespace vs::test
