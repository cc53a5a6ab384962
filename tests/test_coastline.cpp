// The map reader on the echo page: line reading, number conversion, the
// projection, pieces and pen-up lines, map points off the page; LoadCoastline
// in the window, and the shipped map.
#include "coastline_reader.h"
#include "mainform.h"
#include "simulation.h"

#include "gui_support.h"
#include "guarded_page.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pixels = std::set<std::pair<int32_t, int32_t>>;

// A map file: 2000 header lines, then the given data lines, each ended by eol.
std::string mapFile(const std::vector<std::string>& data, const std::string& eol = "\n")
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "header line " + std::to_string(i) + eol;
    for (const std::string& line : data)
        text += line + eol;
    return text;
}

// Pixels (x0..x1, y), both ends included.
Pixels run(int32_t x0, int32_t x1, int32_t y)
{
    Pixels p;
    for (int32_t x = x0; x <= x1; ++x)
        p.insert({x, y});
    return p;
}

Pixels coastPixels(const GuardedPage& page)
{
    Pixels p;
    for (int32_t y = 0; y < page.height(); ++y)
        for (int32_t x = 0; x < page.width(); ++x)
            if (GetPixel(page.rows(), x, y) == static_cast<uint32_t>(kCoastCode))
                p.insert({x, y});
    return p;
}

// Draws the text on a guarded 400 x 400 page and returns the coastline pixels.
Pixels draw(std::string_view text)
{
    GuardedPage page(400, 400);
    DrawCoastline(text, page.rows());
    EXPECT_TRUE(page.guardsIntact()) << "written outside the page";
    EXPECT_EQ(page.count(0) + page.count(kCoastCode), static_cast<ptrdiff_t>(page.size()));
    return coastPixels(page);
}

struct MapCase {
    const char* name;
    std::string text;
    Pixels expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

const Pixels kLine2530 = run(219, 242, 190);  // "50 25" joined to "50 30"
const Pixels kDots2530 = {{219, 190}, {243, 190}};  // the same two points, not joined
const std::string k99 = "50 25" + std::string(94, ' ');

std::vector<MapCase> readerCases()
{
    std::string longHeader;  // 1999 lines, so that the next line is line 1999
    for (int i = 0; i < 1999; ++i)
        longHeader += "\n";
    std::string pastEnd = mapFile(std::vector<std::string>(5000, ""));
    return {
        {"TwoPointsAsFirstDataLines", mapFile({"50 25", "50 30"}), kLine2530},
        {"TwoPointsAfterPenUp", mapFile({"", "50 25", "50 30"}), kLine2530},
        {"EmptyLineLiftsThePen", mapFile({"50 25", "", "50 30"}), kDots2530},
        {"TextLineLiftsThePen", mapFile({"50 25", "coast", "50 30"}), kDots2530},
        {"ProjectionTruncatesExtendedValue", mapFile({"30 0", "", "40 10"}), {{100, 46}, {147, 118}}},
        {"WordsAfterTheNumbers", mapFile({"50 25 extra words"}), {{219, 190}}},
        {"NoSpaceBetweenNumbersNeeded", mapFile({"50+25"}), {{219, 190}}},
        {"CommaIsNotAPoint", mapFile({"50,25", "50,30"}), {}},
        {"SingleNumberIsNotAPoint", mapFile({"50 25", "50", "50 30"}), kDots2530},
        {"LineOf99CharactersIsReadWhole", mapFile({k99, "50 30"}), kLine2530},
        {"LineOf100CharactersEndsTheReading", mapFile({k99 + " ", "50 30", "60 30"}), {{219, 190}}},
        {"CarriageReturnLineEnds", mapFile({"50 25", "50 30"}, "\r\n"), kLine2530},
        {"CarriageReturnsDroppedAnywhere", mapFile({"5\r0 2\r5", k99 + "\r", "50 30"}, "\r\n"), kLine2530},
        {"LastLineNeedsNoLineFeed", mapFile({"50 25"}) + "50 30", kLine2530},
        {"Line1999IsHeader", longHeader + "50 25\n", {}},
        {"Line2000IsData", longHeader + "\n50 25\n", {{219, 190}}},
        {"Line7000IsNeverRead", pastEnd + "50 25\n", {}},
        // The last line read: its point lands, the next one's joins nothing.
        {"Line6999IsTheLastRead", mapFile(std::vector<std::string>(4999, "")) + "50 25\n50 30\n", {{219, 190}}},
        {"FileOf2000Lines", mapFile({}), {}},
        {"EmptyFile", "", {}},
        {"Byte26EndsTheFile", mapFile({"50 25", "\x1a" "50 30", "50 35"}), {{219, 190}}},
        {"Byte26WithinANumber", mapFile({"50 25", "50 2\x1a" "5"}), run(110, 220, 190)},
    };
}

// Each off-page point stands between "50 25" and "50 30": it draws nothing
// and lifts the pen, so the two points stay unjoined.
std::vector<MapCase> offPageCases()
{
    std::vector<MapCase> cases;
    for (const char* off : {"1e30 5", "5 1e30", "-1e30 -1e30", "nan 5", "5 nan", "inf inf", "-inf 5",
                            "0x1p9 5", "50 -30", "10 10", "90 70", "79.2 10", "50 62.6", "23 -22"})
        cases.push_back({off, mapFile({"50 25", off, "50 30"}), kDots2530});
    // A piece that leaves the page and comes back is two pieces.
    cases.push_back({"PieceLeavesAndReturns", mapFile({"50 20", "50 25", "50 -30", "50 30", "50 35"}),
                     [] {
                         Pixels p = run(195, 218, 190);
                         p.merge(run(243, 266, 190));
                         return p;
                     }()});
    // The edges themselves: column 399 and row 0 are on the page (truncation
    // toward zero takes -0.08 to row 0).
    cases.push_back({"PageEdges", mapFile({"50 62.5", "", "23.6 0", "", "50 -20.83"}),
                     {{399, 190}, {100, 0}, {0, 190}}});
    return cases;
}

class ReaderTable : public ::testing::TestWithParam<MapCase> {};

TEST_P(ReaderTable, DrawsExactlyTheseCoastPixels)
{
    const Pixels drawn = draw(GetParam().text);
    EXPECT_EQ(drawn, GetParam().expected);
}

std::string caseName(const ::testing::TestParamInfo<MapCase>& info)
{
    std::string name;
    for (const char c : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Lines, ReaderTable, ::testing::ValuesIn(readerCases()), caseName);
INSTANTIATE_TEST_SUITE_P(OffPage, ReaderTable, ::testing::ValuesIn(offPageCases()), caseName);

TEST(MapProjection, HeldPointIsSinglePrecision)
{
    // 25 lands on column 219, but the held X rounds up to exactly 220.
    const MapPosition p = ProjectMapPoint(50.0f, 25.0f);
    EXPECT_LT(p.X, 220.0L);
    EXPECT_EQ(static_cast<float>(p.X), 220.0f);
    // Every positive b whose product with 4.8 is whole lands one column left.
    for (const float b : {5.0f, 10.0f, 15.0f, 25.0f, 50.0f}) {
        const long double whole = b * 48 / 10;
        EXPECT_EQ(static_cast<int32_t>(ProjectMapPoint(50, b).X), static_cast<int32_t>(whole) + 99) << b;
    }
}

// The reader follows the numbers of the C locale whatever the user's locale.
// A locale with a decimal comma is made for the test, so that it runs on
// machines that have none installed.
TEST(MapReader, DecimalPointInAnyLocale)
{
    QTemporaryDir locales;
    ASSERT_TRUE(locales.isValid());
    const std::string folder = locales.path().toStdString();
    const std::string make = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << "localedef could not make de_DE.UTF-8 (package locales)";
    const char* oldPath = std::getenv("LOCPATH");
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("LOCPATH", folder.c_str(), 1);
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    const char decimal = *std::localeconv()->decimal_point;
    const Pixels drawn = draw(mapFile({"50.0 25.0", "50.0 30.0"}));
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (oldPath)
        ::setenv("LOCPATH", savedPath.c_str(), 1);
    else
        ::unsetenv("LOCPATH");
    ASSERT_TRUE(switched);
    EXPECT_EQ(decimal, ',') << "the locale has a decimal comma";
    EXPECT_EQ(drawn, kLine2530);
}

// LoadCoastline inside the window, as start-up runs it.
class CoastlineWindow : public ::testing::Test {
protected:
    void create(const std::string& map)
    {
        std::filesystem::copy_file(TARNSCOPE_DATA_DIR "/fade2.pal", dir.file("fade2.pal"));
        if (!map.empty())
            std::ofstream(dir.file(MapFileName), std::ios::binary) << map;
        Application->CreateForm(Form1);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        delete Form1;
        Form1 = nullptr;
        MapFileName = "e0.mp1";
    }
    const RowTable& echo() const { return Form1->xmg->FRowTables[kEchoPage]; }
    int count(uint32_t code) const
    {
        int n = 0;
        for (int32_t y = 0; y < 400; ++y)
            for (int32_t x = 0; x < 400; ++x)
                n += GetPixel(echo(), x, y) == code;
        return n;
    }
    ScratchDir dir;
};

TEST_F(CoastlineWindow, TargetSavesTheMapUnderIt)
{
    // A coast along row 251 from column 90 to 110 runs under the target's middle row.
    create(mapFile({"58.54 -1.98", "58.54 2.2"}));
    EXPECT_EQ(GetPixel(echo(), 90, 251), 248u);
    EXPECT_EQ(GetPixel(echo(), 109, 251), 248u);
    for (int32_t dy = 0; dy < 3; ++dy)
        for (int32_t dx = 0; dx < 3; ++dx) {
            EXPECT_EQ(GetPixel(echo(), 100 + dx, 250 + dy), 223u);
            EXPECT_EQ(SavedPatch[dx + 3 * dy], dy == 1 ? 248 : 0) << dx << "," << dy;
        }
    EXPECT_EQ(count(248), 20 - 3);  // columns 90 to 109, three of them covered
}

TEST_F(CoastlineWindow, MissingFileDrawsNothingAndStillPlacesTheTarget)
{
    create("");
    EXPECT_EQ(count(248), 0);
    EXPECT_EQ(count(223), 9);
    for (uint8_t b : SavedPatch)
        EXPECT_EQ(b, 0);
}

TEST_F(CoastlineWindow, ReadsTheFileNamedInTheSetting)
{
    MapFileName = "other.mp1";
    create(mapFile({"50 25", "50 30"}));
    EXPECT_EQ(count(248), 24);
    // Loading stops the sweep first.
    Form1->Timer1->SetEnabled(true);
    Form1->LoadCoastline();
    EXPECT_FALSE(Form1->Timer1->Enabled());
}

// The shipped map: a 2000-line header, then map points on the page and
// pen-up lines only, each piece ended by one; it draws what its maker counted.
TEST(ShippedMap, IsAWellFormedMapOfThePage)
{
    std::ifstream file(TARNSCOPE_DATA_DIR "/e0.mp1", std::ios::binary);
    ASSERT_TRUE(file) << "data/e0.mp1 is missing";
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(text.find_first_of("\r\x1a"), std::string::npos);

    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_GT(lines.size(), 2000u);
    long reported = -1;
    for (size_t n = 0; n < 2000; ++n) {
        ASSERT_EQ(lines[n].substr(0, 1), "#") << "line " << n << " is not a header line";
        std::sscanf(lines[n].c_str(), "#   pixels drawn: %ld", &reported);
    }

    const size_t dataLines = lines.size() - 2000;
    EXPECT_LE(dataLines, 5000u);
    EXPECT_TRUE(lines.back().empty()) << "the last piece has no pen-up line";
    GuardedPage page(400, 400);
    size_t points = 0;
    for (size_t n = 2000; n < lines.size(); ++n) {
        if (lines[n].empty())
            continue;
        float a, b;
        int used = 0;
        int32_t x, y;
        ASSERT_EQ(std::sscanf(lines[n].c_str(), "%f %f%n", &a, &b, &used), 2) << "line " << n << ": " << lines[n];
        EXPECT_EQ(static_cast<size_t>(used), lines[n].size()) << "line " << n << ": " << lines[n];
        EXPECT_TRUE(MapPixelOnPage(ProjectMapPoint(a, b), page.rows(), x, y)) << "line " << n << ": " << lines[n];
        ++points;
    }
    EXPECT_GT(points, 2000u) << "a real coastline has more to it";

    DrawCoastline(text, page.rows());
    EXPECT_TRUE(page.guardsIntact());
    ASSERT_GT(reported, 0) << "the header does not say how many pixels the map draws";
    EXPECT_NEAR(static_cast<double>(page.count(kCoastCode)), static_cast<double>(reported), 0.03 * reported);
}

}  // namespace
