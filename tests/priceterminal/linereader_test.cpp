// Reading what a terminal sends: lines cut from pieces of any size, and the request of each line.
#include "priceterminal/vp/Protocol.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace proto = vp::protocol;

namespace {

// Expected result of a good line: the code is set and the reason stays empty. error() fills the
// other half, so comparing whole requests also catches a code returned along with an error.
proto::Request scan(std::string code)
{
    return {std::move(code), {}};
}

proto::Request error(std::string_view reason)
{
    return {{}, reason};
}

struct ReadCase
{
    const char *name;
    std::vector<std::string> pieces; // as they come off the connection
    std::vector<proto::Request> requests;
};

// GoogleTest finds this by argument lookup and prints the case name in failures instead of the raw
// bytes.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

// The longest code accepted; one more digit gives ErrBarcode. These strings must stay above
// ReadCases, which copies them during static initialisation, in order of definition.
const std::string Code64(64, '7');
const std::string Long256 = "SCAN\t" + std::string(251, '7'); // 256 bytes: not too long, its code is
const std::string Long257 = Long256 + "7";

// A line may hold 256 bytes before its LF or CR LF. With 257 bytes and no LF the reader must wait,
// since the last byte may be a CR that doesn't count; at 258 the line is too long whatever
// follows. In the overlong cases the next "SCAN\t1" still belongs to the dropped line, so only "2"
// comes out. The control byte case passes its length, 9, because the text contains a NUL that
// would otherwise end it.
const ReadCase ReadCases[] = {
    {"one_scan", {"SCAN\t7891000100103\n"}, {scan("7891000100103")}},
    {"cr_lf", {"SCAN\t7891000100103\r\n"}, {scan("7891000100103")}},
    {"empty_lines_are_nothing", {"\n\r\n\n"}, {}},
    {"a_line_in_two_pieces", {"SCAN\t789", "1000100103\n"}, {scan("7891000100103")}},
    {"byte_by_byte", {"S", "C", "A", "N", "\t", "1", "\r", "\n"}, {scan("1")}},
    {"two_lines_in_one_piece_in_order", {"SCAN\t1\nSCAN\t2\n"}, {scan("1"), scan("2")}},
    {"no_line_end_yet", {"SCAN\t1"}, {}},
    {"unknown_keyword", {"PING\n"}, {error(proto::ErrCommand)}},
    {"keyword_in_small_letters", {"scan\t1\n"}, {error(proto::ErrCommand)}},
    {"scan_without_code", {"SCAN\n"}, {error(proto::ErrBarcode)}},
    {"scan_with_empty_code", {"SCAN\t\n"}, {error(proto::ErrBarcode)}},
    {"scan_with_two_codes", {"SCAN\t1\t2\n"}, {error(proto::ErrBarcode)}},
    {"code_with_a_blank", {"SCAN\t12 3\n"}, {error(proto::ErrBarcode)}},
    {"code_with_a_control_byte", {std::string("SCAN\t1\0002\n", 9)}, {error(proto::ErrBarcode)}},
    {"code_of_64", {"SCAN\t" + Code64 + "\n"}, {scan(Code64)}},
    {"code_of_65", {"SCAN\t" + Code64 + "7\n"}, {error(proto::ErrBarcode)}},
    {"line_of_256_is_read", {Long256 + "\n"}, {error(proto::ErrBarcode)}},
    {"line_of_256_with_cr_lf_is_read", {Long256 + "\r\n"}, {error(proto::ErrBarcode)}},
    {"line_of_257_whole_is_long", {Long257 + "\n"}, {error(proto::ErrLong)}},
    {"line_of_257_then_its_end_is_long", {Long257, "\n"}, {error(proto::ErrLong)}},
    {"line_of_256_and_cr_then_its_end_is_read", {Long256 + "\r", "\n"}, {error(proto::ErrBarcode)}},
    // Past 257 bytes without a line end: said at once, and the rest up to the LF dropped.
    {"overlong_is_said_at_once", {Long257 + "7"}, {error(proto::ErrLong)}},
    {"overlong_rest_dropped_up_to_its_end", {Long257 + "7", "SCAN\t1\nSCAN\t2\n"}, {error(proto::ErrLong), scan("2")}},
    {"overlong_rest_over_many_pieces", {Long257 + "7", std::string(5000, 'x'), "x\nSCAN\t3\n"}, {error(proto::ErrLong), scan("3")}},
    {"lines_around_an_overlong_one", {"SCAN\t1\n" + Long257 + "77", "\nSCAN\t2\n"}, {scan("1"), error(proto::ErrLong), scan("2")}},
};

class LineReaderTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(LineReaderTest, ReadsTheRequestsOfWholeLinesInOrder)
{
    // One reader takes all pieces of a case, because an unfinished line has to survive from one
    // read to the next.
    proto::LineReader reader;
    std::vector<proto::Request> got;
    for (const std::string &piece : GetParam().pieces)
        for (proto::Request &r : reader.read(piece))
            got.push_back(std::move(r));
    EXPECT_EQ(got, GetParam().requests);
}

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LineReaderTest, ::testing::ValuesIn(ReadCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LineReader, ALineCutAnywhereReadsAsTheWholeLine)
{
    // Has a CR LF, an unknown keyword, an empty line and a code of zeros, so the 36 bytes give
    // three requests.
    const std::string bytes = "SCAN\t7891000100103\r\nPING\n\nSCAN\t0000\n";
    const std::vector<proto::Request> whole = proto::LineReader().read(bytes);
    // Without this check, a reader that returned nothing for both whole and cut input would pass.
    ASSERT_EQ(whole.size(), 3u);
    // Both ends are included, so an empty first or last piece is tried too. Cut 19 falls between
    // the CR and its LF.
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        proto::LineReader reader;
        std::vector<proto::Request> got = reader.read(std::string_view(bytes).substr(0, cut));
        for (proto::Request &r : reader.read(std::string_view(bytes).substr(cut)))
            got.push_back(std::move(r));
        EXPECT_EQ(got, whole) << "cut at " << cut;
    }
}

} // namespace
