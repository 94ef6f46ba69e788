// The layer rules of src/, held against the #include lines of every source file: each folder
// includes only what its README allows, so a wrong arrow fails the build's tests, not a review.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What a folder may include besides itself, from the "May include" lines of the READMEs.
struct Rule {
    std::string folder;               // below src/, ending in '/'
    std::vector<std::string> allows;  // folders below src/ it may include
    bool qt;                          // Qt headers allowed
    // A file of the folder that alone may include one more folder (panels reach the tool
    // windows through one file).
    std::string gateFile;
    std::string gateAllows;
};

// Longest folder first: platform/clock/ before a rule for platform/ would match.
const std::vector<Rule>& rules() {
    static const std::vector<Rule> r = {
        {"app/", {"platform/", "link/", "plot/", "windows/", "panels/", "sim/"}, true, {}, {}},
        {"panels/", {"link/", "plot/", "platform/"}, true, "panels/common/tool_windows.", "windows/"},
        {"windows/", {"link/", "plot/", "platform/"}, true, {}, {}},
        {"link/", {"platform/"}, true, {}, {}},
        {"plot/", {"platform/forms/"}, true, {}, {}},
        {"sim/", {"platform/usbkit/", "platform/clock/"}, false, {}, {}},
        {"platform/clock/", {}, false, {}, {}},
        {"platform/usbkit/", {"platform/clock/"}, false, {}, {}},
        {"platform/forms/", {"platform/usbkit/", "platform/clock/"}, true, {}, {}},
        {"platform/registry/", {}, true, {}, {}},
    };
    return r;
}

const Rule* ruleFor(const std::string& path) {
    const Rule* best = nullptr;
    for (const Rule& r : rules())
        if (path.rfind(r.folder, 0) == 0 && (!best || r.folder.size() > best->folder.size())) best = &r;
    return best;
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Why `file` may not include `header` (quoted = a program header below src/), or empty.
std::string violation(const std::string& file, const std::string& header, bool quoted) {
    const Rule* rule = ruleFor(file);
    if (!rule) return "no layer rule for this folder";
    if (!quoted) {
        const bool isQt = startsWith(header, "Q") || startsWith(header, "qt");
        return isQt && !rule->qt ? "Qt in a layer without Qt" : "";
    }
    if (header.find('/') == std::string::npos) return "";  // beside itself
    if (startsWith(header, rule->folder)) return "";
    for (const std::string& a : rule->allows)
        if (startsWith(header, a)) return "";
    if (!rule->gateFile.empty() && startsWith(file, rule->gateFile) && startsWith(header, rule->gateAllows))
        return "";
    return "forbidden for " + rule->folder;
}

struct Include {
    std::string file, header;
    bool quoted;
    int line;
};

std::vector<Include> includesBelow(const fs::path& src) {
    static const std::regex directive(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> out;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        const std::string rel = fs::relative(entry.path(), src).generic_string();
        std::ifstream in(entry.path());
        std::string text;
        int n = 0;
        while (std::getline(in, text)) {
            ++n;
            std::smatch m;
            if (std::regex_search(text, m, directive)) out.push_back({rel, m[2], m[1] == "\"", n});
        }
    }
    return out;
}

TEST(Layers, EveryIncludeOfSrcKeepsItsFoldersRule) {
    const fs::path src(LUXBENCH_SOURCE_DIR "/src");
    const std::vector<Include> includes = includesBelow(src);
    ASSERT_GT(includes.size(), 100u) << "read no sources below " << src;
    std::vector<std::string> broken;
    for (const Include& i : includes)
        if (const std::string why = violation(i.file, i.header, i.quoted); !why.empty())
            broken.push_back(i.file + ":" + std::to_string(i.line) + " includes " + i.header + ": " + why);
    EXPECT_TRUE(broken.empty()) << [&] {
        std::string all;
        for (const std::string& b : broken) all += "\n  " + b;
        return all;
    }();
}

// The rules themselves: the arrows the READMEs name, each way round.
TEST(Layers, TheRulesRefuseTheArrowsTheReadmesForbid) {
    struct Case {
        const char* file;
        const char* header;
        bool quoted;
        bool allowed;
    };
    const Case cases[] = {
        {"panels/multifunction/x.cpp", "sim/board.h", true, false},
        {"panels/common/requests.cpp", "app/options.h", true, false},
        {"panels/common/requests.cpp", "windows/frmGPIO.h", true, false},  // only through the gate
        {"panels/common/tool_windows.cpp", "windows/frmGPIO.h", true, true},
        {"panels/common/requests.cpp", "link/exchange.h", true, true},
        {"link/pipes.cpp", "windows/frmI2C_General.h", true, false},
        {"link/pipes.cpp", "panels/common/requests.h", true, false},
        {"link/pipes.cpp", "sim/simbackend.h", true, false},
        {"link/pipes.cpp", "app/startup.h", true, false},
        {"link/pipes.cpp", "platform/forms/doevents.h", true, true},
        {"windows/frmGPIO.cpp", "panels/common/requests.h", true, false},
        {"plot/fastdrawing.cpp", "link/pipes.h", true, false},
        {"plot/fastdrawing.cpp", "platform/usbkit/usbkit.h", true, false},
        {"platform/forms/doevents.cpp", "link/log.h", true, false},
        {"platform/usbkit/usbkit.cpp", "platform/forms/form.h", true, false},
        {"platform/usbkit/usbkit.cpp", "QString", false, false},
        {"sim/board.cpp", "QObject", false, false},
        {"sim/board.cpp", "platform/usbkit/usbkit.h", true, true},
        {"app/main.cpp", "sim/simbackend.h", true, true},
        {"newlayer/x.cpp", "link/log.h", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(violation(c.file, c.header, c.quoted).empty(), c.allowed) << c.file << " -> " << c.header;
}

}  // namespace
