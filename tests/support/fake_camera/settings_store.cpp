/*
 * Keeps a camera's settings in memory and answers its text commands from them. The constructor
 * loads each configuration as an ordered list of groups of key and value pairs; answer() records a
 * command, splits it into tokens and hands it to list() or set(). Other methods let a test read or
 * change the values directly, or make the answers refused, silent or oddly laid out. One mutex
 * guards all this state: answer() holds it while list() and set() run, and these do not lock. The
 * function at the end offers a responder's answers through a C-style callback.
 */
#include "settings_store.h"

#include <algorithm>
#include <cstring>

namespace vs::test {
namespace {

// 18 rows of 22 digits, each closed by a comma. The text must hold no semicolon, since load()
// would end the value there.
const char kGrid[] =
    "0000000000000000000000,0000000000000000000000,0011111111111111111100,"
    "0011111111111111111100,0011111111111111111100,0011111111111111111100,"
    "0011111111111111111100,0011111111111111111100,0012345678912345678900,"
    "0011111111111111111100,0011111111111111111100,0011111111111111111100,"
    "0011111111111111111100,0011111111111111111100,0011111111111111111100,"
    "0011111111111111111100,0000000000000000000000,0000000000000000000009,";

// One entry for each number from 0 to 6: sched(10) gives "0:10,1:11,2:12,3:13,4:14,5:15,6:16,". A
// different base gives a different text, so a schedule stored under the wrong key can be told
// apart.
std::string sched(unsigned base) {
    std::string s;
    for (unsigned d = 0; d < 7; ++d) s += std::to_string(d) + ":" + std::to_string(base + d) + ",";
    return s;
}

}  // namespace

// Splits a command at blanks; '...' and "..." hold blanks and lose their quotes. ok is false for
// an unterminated quote.
std::vector<SettingsStore::Token> SettingsStore::tokenize(const std::string& cmd, bool& ok) {
    std::vector<Token> out;
    ok = true;
    size_t i = 0;
    while (i < cmd.size()) {
        while (i < cmd.size() && isspace((unsigned char)cmd[i])) ++i;
        if (i >= cmd.size()) break;
        Token tok;
        // Quoted and bare parts that touch form one token: a'b c'd becomes "ab cd". A pair of
        // quotes with nothing inside still makes a token, an empty one.
        while (i < cmd.size() && !isspace((unsigned char)cmd[i])) {
            char c = cmd[i];
            if (c == '\'' || c == '"') {
                // Only the same kind of quote closes, so an apostrophe may stand inside double
                // quotes. There is no escape character.
                size_t end = cmd.find(c, i + 1);
                if (end == std::string::npos) {
                    ok = false;
                    return out;
                }
                tok.text += cmd.substr(i + 1, end - i - 1);
                tok.quoted = true;
                i = end + 1;
            } else {
                tok.text += c;
                ++i;
            }
        }
        out.push_back(tok);
    }
    return out;
}

// "-name": the start of the next parameter, not a value (a negative number is a value).
bool SettingsStore::isParameterName(const Token& t) {
    // A quoted token is a value even when it looks like a name, so '-abc' can be stored as text. A
    // lone "-" is no name either.
    return !t.quoted && t.text.size() >= 2 && t.text[0] == '-' && isalpha((unsigned char)t.text[1]);
}

// Builds a configuration from "key=value;" items. Each item whose key is markerKey opens a new
// group, and the items after it belong to that group: with the marker "id",
// "size=3;id=0;fps=25;id=1;fps=15;" gives an unmarked group with size, then the groups "id=0" and
// "id=1" with one fps each. The marker is kept as the group's name, not among its pairs.
void SettingsStore::load(const std::string& word, const std::string& body,
                         const std::string& markerKey, std::set<std::string> readOnly,
                         std::set<std::string> writeOnly, const std::string& groupEnd) {
    Config c;
    c.markerKey = markerKey;
    c.groupEnd = groupEnd;
    c.readOnly = std::move(readOnly);
    c.writeOnly = std::move(writeOnly);
    // The unmarked group comes first even when it stays empty; set() relies on groups[0] for keys
    // that belong to no marked group.
    c.groups.push_back(Group{});
    size_t pos = 0;
    while (pos < body.size()) {
        size_t semi = body.find(';', pos);
        std::string item = body.substr(pos, semi - pos);
        // The last item may lack its semicolon; it then runs to the end of the body.
        pos = semi == std::string::npos ? body.size() : semi + 1;
        // Split at the first equals sign, so a value may contain more of them.
        size_t eq = item.find('=');
        std::string key = item.substr(0, eq), value = item.substr(eq + 1);
        if (!markerKey.empty() && key == markerKey)
            c.groups.push_back(Group{item, {}});
        else
            c.groups.back().kv.emplace_back(key, value);
    }
    // Loading the same word again replaces the whole configuration, its dropped keys and written
    // values included.
    configs_[word] = std::move(c);
}

SettingsStore::SettingsStore() {
    const std::string grid = kGrid;
    load("osdcfg",
         "id=0;name=Front door;timeen=1;timeleft=10;timetop=10;bpsen=0;bpsleft=600;bpstop=10;"
         "nameen=1;nameleft=500;nametop=20;gpsen=0;gpsleft=0;gpstop=40;osdcolormode=1;"
         "id=1;name=Sub view;timeen=1;timeleft=5;timetop=6;bpsen=1;bpsleft=300;bpstop=7;"
         "nameen=0;nameleft=11;nametop=30;gpsen=1;gpsleft=2;gpstop=3;osdcolormode=0;",
         "id");
    // The two groups differ in every value, so a value taken from the wrong group shows.
    load("vicfg",
         "id=0;nightluma=30;bright=50;contrast=51;hue=52;saturation=53;sharpness=40;"
         "lampfrequency=50;reverse=0;gain=20;stren=3;brightlevel=2;suppress=1;"
         "id=1;nightluma=31;bright=60;contrast=61;hue=62;saturation=63;sharpness=41;"
         "lampfrequency=60;reverse=1;gain=21;stren=4;brightlevel=5;suppress=0;",
         "id");
    // The "#" closes each group in the listing, after its last semicolon: "fixbps=1;#id=1;". The
    // key standard is listed, but a set that names it is refused.
    load("devvecfg",
         "id=0;enable=1;codec=7;standard=0;vencsize=5;fps=25;bps=4096;gop=50;fixfps=20;fixbps=1;"
         "id=1;enable=1;codec=2;standard=1;vencsize=11;fps=15;bps=512;gop=30;fixfps=12;fixbps=0;",
         "id", {"standard"}, {}, "#");
    load("audiocfg",
         "inenable=1;inputtype=0;involume=60;outvolume=70;definvolume=50;defoutvolume=55;"
         "codetype=1;amrbps=12200;",
         "", {"definvolume", "defoutvolume"});
    std::string osdstr = "gnum=8;size=32;font=1;";
    // Group 3, for example, reads index=3, enable=1, left=30, top=103 and content "Text 3". The
    // keys put in before the loop land in the unmarked group.
    for (int i = 0; i < 8; ++i)
        osdstr += "index=" + std::to_string(i) + ";enable=" + std::to_string(i % 2) + ";left=" +
                  std::to_string(10 * i) + ";top=" + std::to_string(100 + i) + ";content=Text " +
                  std::to_string(i) + ";";
    load("osdstrcfg", osdstr, "index", {"gnum"});
    load("osdstylecfg", "colormode=1;font=0;width=16;height=32;");
    load("aeawbblccfg",
         "id=0;aeCtrlMode=0;awbCtrlMode=1;blcEnable=0;redGain=128;blueGain=127;lowlightenhance=1;"
         "aewinweight=0;nightfacemode=0;whitelightmode=2;defogenhance=0;"
         "id=1;aeCtrlMode=1;awbCtrlMode=0;blcEnable=1;redGain=100;blueGain=101;lowlightenhance=0;"
         "aewinweight=3;nightfacemode=1;whitelightmode=0;defogenhance=2;",
         "id");
    load("ethcfg",
         "nic=eth0;ethip=192.168.1.88;ethmask=255.255.255.0;ethgw=192.168.1.1;ethdhcp=0;ipadaen=1;"
         "dns=8.8.8.8;ethmac=00:12:34:56:78:9a;ipcheck=1;");
    load("wificfg",
         "mode=1;dhcp=1;nic=wlan0;ssid=Shop floor;weppasswd=secret123;ip=192.168.2.88;"
         "mask=255.255.255.0;gw=192.168.2.1;mac=00:12:34:56:78:9b;");
    load("timecfg", "time=1765540000;timezone=8;");
    load("ntpcfg", "ntpen=1;ntphost=pool.ntp.org;ntpport=123;interval=60;");
    load("emailcfg",
         "smtpserver=smtp.example.com;toaddr=ops@example.com;smtpuser=cam;smtppasswd=mailpw;");
    // The account command of the settings dialogs names the password "password", the SDK's
    // configuration writer "passwd"; the camera takes either.
    load("userpasswd", "gnum=1;id=0;user=admin;group=0;", "id", {"gnum", "id"}, {"passwd", "password"}, "#");
    load("authmode", "mode=2;rtspmode=0;");
    // The reboot schedule; "-cmd N" reboots or resets and is never listed.
    load("sysctrl", "arben=0;arbtm=3;arbweek=7;", "", {}, {"cmd"});
    // The keys ahead of id=0 go to the unmarked group, where a set can reach them even after it
    // has selected an id.
    load("devrecordcfg",
         "diskstrategy=1;rcrdchn=0;schedule=" + sched(1000) +
             ";id=0;recordtime=1;filetime=10;prerecorden=1;prerecordtime=5;schedule0=" +
             sched(100) + ";id=1;recordtime=2;filetime=15;prerecorden=0;prerecordtime=3;schedule1=" +
             sched(200) + ";id=2;recordtime=3;filetime=20;prerecorden=1;prerecordtime=4;schedule2=" +
             sched(300) + ";",
         "id");
    load("mdmbcfg", "enable=1;thresh=50;level=3;mbdesc=" + grid + ";timestrategy=" + sched(10) + ";",
         "", {"level"});
    load("vlcfg", "enable=1;thresh=3;timestrategy=" + sched(1) + ";");
    load("vmaskalarmcfg", "enable=0;thresh=4;timestrategy=" + sched(20) + ";");
    // Each input has its own base, so the four schedules stay distinct.
    load("alarmincfg", "ai0en=1;ai1en=0;ai2en=1;ai3en=0;timestrategy0=" + sched(30) +
                           ";timestrategy1=" + sched(40) + ";timestrategy2=" + sched(50) +
                           ";timestrategy3=" + sched(60) + ";");
    load("alarmoutcfg", "holdtime=10;ao0=1;ao1=0;ao0alarm=0;ao1alarm=1;");
    load("vgline",
         "x0=10;y0=20;x1=300;y1=400;dx0=150;dy0=200;dx1=170;dy1=230;enable=1;blink=0;indoor=1;"
         "thresh=70;level=2;timestrategy=" + sched(70) + ";",
         "", {"level"});
    load("vgrect",
         "x0=1;y0=2;x1=3;y1=4;x2=5;y2=6;x3=7;y3=8;enable=1;blink=1;indoor=0;dir=2;thresh=65;level=1;"
         "timestrategy=" + sched(80) + ";",
         "", {"level"});
    load("humandetectcfg",
         "enable=1;screenenable=0;thresh=60;level=2;outdoor=1;humandistance=10;drag=4;mbdesc=" +
             grid + ";timestrategy=" + sched(90) + ";",
         "", {"level"});
    // GB/T 28181 registration; every value is text, the password listed in plain text.
    load("guobiaocfg",
         "enable=1;civilcode=440300;srvip=192.168.1.200;port=5060;devtype=132;"
         "devid=34020000001320000001;alarmid=34020000001340000001;reginterval=3600;hbinterval=60;"
         "authname=34020000001320000001;username=gbuser;password=gbpass123;");
    load("cardetectcfg",
         "enable=0;screenenable=1;thresh=55;level=1;cardistance=20;mbdesc=" + grid +
             ";timestrategy=" + sched(95) + ";",
         "", {"level"});
    load("followcfg", "enable=0;thresh=40;idle=30;preset=1;timestrategy=" + sched(5) + ";");
    const char* links[] = {"ca2vglinecfg", "ca2vgrectcfg", "ca2humandetectcfg", "ca2mdcfg",
                           "ca2cardetectcfg"};
    int n = 0;
    // Gives each word its own numbers: the first gets interval 11, soundsel 1 and preset 3, the
    // fifth 15, 5 and 7.
    for (const char* w : links) {
        ++n;
        load(w, "interval=" + std::to_string(10 + n) +
                    ";acen=0;ao0en=1;ao1en=0;emailen=0;recorden=1;ftpen=0;sounden=1;soundsel=" +
                    std::to_string(n) + ";captureen=1;preset=" + std::to_string(n + 2) + ";");
    }
    load("ioalarmcfg", "enable=1;place=2;beginhour=8;beginmin=0;endhour=18;endmin=30;");
    load("audioalarmcfg",
         "enable=1;type=2;place=1;beginhour=0;beginmin=5;endhour=23;endmin=59;times=3;");
    // Only devname and devtype can be written here; the other keys are read-only.
    load("version",
         "solution=hi3516;platform=v300;kernelver=4.9.37;serverver=V5.2.1;webver=W2.0;"
         "devname=Lobby;devtype=IPC-B2;devid=ABC123456;",
         "", {"solution", "platform", "kernelver", "serverver", "webver", "devid"});
    // All five keys are read-only, so a set that names one of them is refused.
    load("bootargs", "sensor=imx307;flash=nor16m;maxheight=1080;audioen=1;cpu=hi3516ev300;", "",
         {"sensor", "flash", "maxheight", "audioen", "cpu"});
    load("devappopt",
         "sub_product=B2;version=1.0.3;md=1;hd=1;vgline=1;vgrect=0;zoom=0;zoom_en=1;focus=0;"
         "iris=1;ptz=1;seq=0;preset=1;ap=1;sta=0;lampselect=2;audioalarm=1;ioalarm=1;driveout=0;"
         "car=1;");
    load("otainfocfg",
         "devclass=ipc;cpu=hi3516ev300;flash=nor16m;version=5.2.1;compiledate=2024-05-01;"
         "customer=std;sensor=imx307;devtype=B2;upgrade_time=30;ddr=64m;wifi=none;");
    // Nothing to list: the answer is a bare "[Success]". A url that was set can be read back
    // through value().
    load("otaUpgradeUrl", "", "", {}, {"url"});
    load("lightextcfg",
         "devtype=1;irswitchmode=2;beginhour=18;beginmin=30;endhour=6;endmin=15;fcolorbeginhour=19;"
         "fcolorbeginmin=1;fcolorendhour=5;fcolorendmin=2;lightcontrol=1;openlightlux=10;"
         "closelightlux=20;lightgrade=3;autolighten=1;lightsuppress=0;whitectrl=1;irledctrl=2;"
         "shinemode=0;whitetime=60;ircut_reverse=0;irledmode=1;lampmode=2;lightboard=1;");
    // The lamp board of the cloud product's single-light camera, as "mode".
    load("lightcfg", "workmode=0;mode=1;brightness=80;");
    load("lightalarmcfg", "enable=1;place=0;beginhour=18;beginmin=0;endhour=6;endmin=0;time=30;");
    // The listed keys cannot be written, and enable, the one that can, is not listed.
    load("danalecfg", "status=1;danale_id=DN12345;", "", {"status", "danale_id"}, {"enable"});
    load("aliconfcfg",
         "product_key=a1B2c3;device_name=cam01;device_secret=s3cr3t;connect_status=1;"
         "bmp_path=/tmp/qr.bmp;");
    load("wifilist", "status=5;ssid=Shop floor;ip_address=192.168.2.88;signal=78;", "",
         {"status", "ssid", "ip_address", "signal"});
    // The file names are parted by commas, because a semicolon would end the value in load().
    load("searchfilecfg",
         "complete=1;itemnum=2;mp4dir=/mnt/sd/record;resultlist=20250101/a.mp4,20250101/b.mp4;");
}

void SettingsStore::setShellReply(const std::string& reply) {
    std::lock_guard<std::mutex> lk(mu_);
    shellReply_ = reply;
}

// The word "*" stands for every command and "sh" for shell lines. Refused commands are still
// recorded.
void SettingsStore::refuse(const std::string& word, bool on) {
    std::lock_guard<std::mutex> lk(mu_);
    if (on)
        refused_.insert(word);
    else
        refused_.erase(word);
}

// While on, commands are recorded but not carried out, and each gets an empty answer.
void SettingsStore::silence(bool on) {
    std::lock_guard<std::mutex> lk(mu_);
    silent_ = on;
}

// Hides the key from listings only; set() and value() still find it.
void SettingsStore::dropKey(const std::string& word, const std::string& key) {
    std::lock_guard<std::mutex> lk(mu_);
    configs_[word].dropped.insert(key);
}

// Changes how list() arranges its output; the stored order stays as it is.
void SettingsStore::setHostileOrder(bool on) {
    std::lock_guard<std::mutex> lk(mu_);
    hostile_ = on;
}

// The text follows each semicolon that ends a listed item: a blank turns "a=1;b=2;" into "a=1;
// b=2; ".
void SettingsStore::setSeparatorTail(const std::string& text) {
    std::lock_guard<std::mutex> lk(mu_);
    separatorTail_ = text;
}

// Takes no lock itself: setValue() locks mu_, and a second lock by the same thread would hang.
void SettingsStore::setOverlong(const std::string& word, const std::string& key, size_t n,
                                int group) {
    setValue(word, key, std::string(n, 'x'), group);
}

// Compares the whole marker text, so "id=01" does not find "id=1". The pointer goes stale when
// groups are added or removed, so it must not outlive the caller's lock.
SettingsStore::Group* SettingsStore::findGroup(Config& c, const std::string& marker) {
    for (Group& g : c.groups)
        if (g.marker == marker) return &g;
    return nullptr;
}

// Returns a pointer into the stored pair, so that callers can write through it; it is valid until
// the group's pairs change in number.
std::string* SettingsStore::findKey(Group& g, const std::string& key) {
    for (auto& kv : g.kv)
        if (kv.first == key) return &kv.second;
    return nullptr;
}

// Gives an empty text for an unknown word, group or key, which a caller cannot tell from a value
// that is empty.
std::string SettingsStore::value(const std::string& word, const std::string& key,
                                 int group) const {
    std::lock_guard<std::mutex> lk(mu_);
    auto it = configs_.find(word);
    if (it == configs_.end()) return {};
    // Needed because the find helpers take non-const references; nothing is changed through it.
    Config& c = const_cast<Config&>(it->second);
    // Write-only keys are kept apart from the groups, so the group number plays no part for them.
    if (c.writeOnly.count(key)) return c.written.count(key) ? c.written.at(key) : std::string();
    // A given group is searched alone, without the fallback to the unmarked group that set() has.
    // As loaded, bright of vicfg is 60 for group 1, and 50 for a negative number, which takes the
    // first group that has the key.
    if (group >= 0) {
        Group* g = findGroup(c, c.markerKey + "=" + std::to_string(group));
        std::string* v = g ? findKey(*g, key) : nullptr;
        return v ? *v : std::string();
    }
    for (Group& g : c.groups)
        if (std::string* v = findKey(g, key)) return *v;
    return {};
}

// Writes past the rules for commands: read-only keys are accepted, and a missing configuration,
// group or key is created.
void SettingsStore::setValue(const std::string& word, const std::string& key,
                             const std::string& value, int group) {
    std::lock_guard<std::mutex> lk(mu_);
    Config& c = configs_[word];
    if (c.groups.empty()) c.groups.push_back(Group{});
    Group* g = nullptr;
    if (group >= 0) {
        std::string marker = c.markerKey + "=" + std::to_string(group);
        g = findGroup(c, marker);
        if (!g) {
            c.groups.push_back(Group{marker, {}});
            // Taken after the push, which may move the groups in memory.
            g = &c.groups.back();
        }
    } else {
        for (Group& each : c.groups)
            if (findKey(each, key)) {
                g = &each;
                break;
            }
        // A key found nowhere is added to the first group.
        if (!g) g = &c.groups[0];
    }
    if (std::string* v = findKey(*g, key))
        *v = value;
    else
        g->kv.emplace_back(key, value);
}

// The unmarked group cannot be removed, as its marker is empty. After a removal, a set that
// selects this group is answered with "no group".
void SettingsStore::removeGroup(const std::string& word, int group) {
    std::lock_guard<std::mutex> lk(mu_);
    Config& c = configs_[word];
    std::string marker = c.markerKey + "=" + std::to_string(group);
    c.groups.erase(std::remove_if(c.groups.begin(), c.groups.end(),
                                  [&](const Group& g) { return g.marker == marker; }),
                   c.groups.end());
}

// Returns a copy, so the caller can go through it while further commands arrive. Refused and
// malformed commands are in it too.
std::vector<std::string> SettingsStore::commands() const {
    std::lock_guard<std::mutex> lk(mu_);
    return commands_;
}

size_t SettingsStore::commandCount() const {
    std::lock_guard<std::mutex> lk(mu_);
    return commands_.size();
}

// Forgets the record only; settings changed by those commands stay.
void SettingsStore::clearCommands() {
    std::lock_guard<std::mutex> lk(mu_);
    commands_.clear();
}

std::string SettingsStore::list(const Config& c) const {
    std::vector<const Group*> order;
    for (const Group& g : c.groups) order.push_back(&g);
    // Reverses the groups, so vicfg lists id=1 before id=0. Where groups have a closing mark the
    // unmarked group stays in front; elsewhere it moves to the end with the rest.
    if (hostile_) std::reverse(order.begin() + (c.groupEnd.empty() ? 0 : 1), order.end());
    std::string out = "[Success]";
    for (const Group* g : order) {
        const std::string end = ";" + separatorTail_;
        if (!g->marker.empty()) out += g->marker + end;
        // A copy, because the sort below must not touch the stored order.
        Pairs kv = g->kv;
        // Longest names first, so weppasswd comes before ssid and ssid before ip. The stable sort
        // keeps names of equal length in their stored order. The marker is written before the
        // pairs and so still opens its group.
        if (hostile_)
            std::stable_sort(kv.begin(), kv.end(), [](const auto& a, const auto& b) {
                return a.first.size() > b.first.size();
            });
        for (const auto& p : kv)
            if (!c.dropped.count(p.first)) out += p.first + "=" + p.second + end;
        if (!g->marker.empty()) out += c.groupEnd;
    }
    return out;
}

// Applies the parameters from left to right and stops at the first bad one, leaving earlier
// changes in place for answer() to undo. A command without parameters succeeds and changes
// nothing. Semicolons at the end of a value are cut off, quoted or not, as one would split the
// item in a listing.
std::string SettingsStore::set(const std::string& word, Config& c, const std::vector<Token>& tokens) {
    Group* current = nullptr;
    // Tokens 0 to 2 are the word, "-act" and "set"; from there on names and values alternate.
    for (size_t i = 3; i < tokens.size(); i += 2) {
        const std::string& dashKey = tokens[i].text;
        if (!isParameterName(tokens[i]))
            return "[Error]bad parameter " + dashKey;
        std::string key = dashKey.substr(1);
        // A name directly followed by another name (two blanks between them) or by nothing
        // has an empty value, as typed.
        std::string val;
        // Stepping back makes the loop's step of two land on the very next token, which is a name
        // itself.
        if (i + 1 >= tokens.size() || isParameterName(tokens[i + 1]))
            --i;
        else
            val = tokens[i + 1].text;
        while (!val.empty() && val.back() == ';') val.pop_back();
        // Tested before the read-only keys, because userpasswd has id in both roles and it must
        // still select a group. The selection holds until the next marker, so "-id 0 -fps 20 -id 1
        // -fps 10" writes to both groups.
        if (!c.markerKey.empty() && key == c.markerKey) {
            current = findGroup(c, key + "=" + val);
            // A set cannot create a group; only existing ones can be selected.
            if (!current) return "[Error]no group " + key + "=" + val;
            continue;
        }
        if (c.readOnly.count(key)) return "[Error]read only " + key;
        if (c.writeOnly.count(key)) {
            // Kept by key alone: a later write replaces an earlier one, whichever group is
            // selected.
            c.written[key] = val;
            continue;
        }
        // The selected group comes first, then the unmarked one. For devrecordcfg, "-id 1
        // -diskstrategy 2" therefore changes the key ahead of the groups.
        std::string* slot = current ? findKey(*current, key) : nullptr;
        if (!slot) slot = findKey(c.groups[0], key);
        // The other groups are searched only when none is selected: "vicfg -act set -bright 70"
        // changes id=0, the first that has the key. With a group selected, a key found only in
        // another group is an error.
        if (!slot && !current)
            for (Group& g : c.groups)
                if ((slot = findKey(g, key))) break;
        if (!slot) return "[Error]unknown key " + key + " for " + word;
        *slot = val;
    }
    return "[Success]";
}

std::string SettingsStore::answer(const std::string& cmd) {
    // Held to the end, so a test never sees a set that is half done.
    std::lock_guard<std::mutex> lk(mu_);
    // Recorded as received, before any check can turn the command away.
    commands_.push_back(cmd);
    if (silent_) return {};
    // A shell command line rides on VXP behind this prefix; the camera runs it as typed,
    // quotes and all, so it is not read as a configuration command.
    static const std::string kShellPrefix = "KVT=2.0 sh ";
    // Matches only at the very start of the command, with the blank after "sh" included. What
    // follows the prefix is not looked at.
    if (cmd.compare(0, kShellPrefix.size(), kShellPrefix) == 0)
        return refused_.count("*") || refused_.count("sh") ? "[Error]" : shellReply_;
    bool ok = true;
    std::vector<Token> tokens = tokenize(cmd, ok);
    if (!ok || tokens.empty()) return "[Error]bad command";
    // The cameras of the second cloud take their listing with a blank inside "- act", the
    // way the program sends it.
    if (tokens[0].text == "danalecfg" && tokens.size() >= 3 && tokens[1].text == "-" && tokens[2].text == "act") {
        // The tokens "danalecfg", "-", "act", "list" become "danalecfg", "-act", "list", the form
        // that the checks below expect.
        tokens.erase(tokens.begin() + 1);
        tokens[1].text = "-act";
    }
    const std::string& word = tokens[0].text;
    // Comes before the form and the name are checked, so a refused word gets the bare "[Error]"
    // even when its command is malformed or unknown.
    if (refused_.count("*") || refused_.count(word)) return "[Error]";
    // Accepted before the test for "-act", whatever its parameters are; its only trace is in the
    // recorded commands.
    if (word == "pelcod20ctrl") return "[Success]";
    if (tokens.size() < 3 || tokens[1].text != "-act") return "[Error]bad command";
    const std::string& action = tokens[2].text;
    // Has no stored configuration, so it must be answered before the lookup. Its parameters are
    // not checked.
    if (word == "alarmtest") return action == "set" ? "[Success]" : "[Error]";
    auto it = configs_.find(word);
    if (it == configs_.end()) return "[Error]unknown command " + word;
    // The running time follows the scheduled-reboot keys, in a form of its own.
    if (word == "sysctrl" && action == "list")
        return list(it->second) + "System_Uptime#" + uptime_ + ",load#0.08;";
    // The Wi-Fi connection's state is read with the action "status".
    if (action == "list" || (word == "wifilist" && action == "status")) return list(it->second);
    if (action == "set") {
        // Copies the whole configuration, so write-only values are rolled back along with the
        // groups.
        Config backup = it->second;
        std::string r = set(word, it->second, tokens);
        if (r != "[Success]") it->second = backup;  // a refused write changes nothing
        return r;
    }
    // Reached only for a known word with an action that it does not take.
    return "[Error]bad action";
}

// The same text that the sysctrl listing carries after "System_Uptime#", for a test to compare
// with.
std::string SettingsStore::uptime() const {
    std::lock_guard<std::mutex> lk(mu_);
    return uptime_;
}

// The ctx pointer must be a VxpResponder, as the cast cannot check it. Returns the number of bytes
// copied without the closing zero, or -1 for a bad argument or an empty answer.
int responder_transport(void* ctx, const char* cmd, char* reply, size_t replySize) {
    if (!ctx || !cmd || !reply || replySize == 0) return -1;
    std::string r = static_cast<VxpResponder*>(ctx)->answer(cmd);
    // Keeps room for the closing zero: a 10-byte answer in an 8-byte buffer is cut to 7 bytes, and
    // 7 is returned.
    size_t n = std::min(r.size(), replySize - 1);
    memcpy(reply, r.data(), n);
    reply[n] = '\0';
    return r.empty() ? -1 : (int)n;
}

}  // namespace vs::test
