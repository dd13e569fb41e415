#include "tests/unit/line_cases.h"
#include "tests/unit/test_support.h"

#include "runtime/exceptions.h"
#include "runtime/pipestreams.h"
#include "runtime/stringlist.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>

namespace {

// Hands out its text one byte a read, so that a break split across reads shows.
class TricklingStream : public TStream {
public:
    explicit TricklingStream(std::string text) : text_(std::move(text)) {}
    std::size_t Read(void* buffer, std::size_t count) override
    {
        if (count == 0 || at_ == text_.size())
            return 0;
        static_cast<char*>(buffer)[0] = text_[at_++];
        return 1;
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }

private:
    std::string text_;
    std::size_t at_ = 0;
};

std::vector<std::string> LinesOf(const TStringList& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list.Get(i));
    return lines;
}

class StringListLines : public testing::TestWithParam<test::LineCase> {};

TEST_P(StringListLines, CutsTheTextOfAStreamAtEachBreak)
{
    TStringList list;
    TricklingStream stream(GetParam().output);
    list.LoadFromStream(stream);
    EXPECT_EQ(LinesOf(list), GetParam().lines);
}

TEST_P(StringListLines, CutsWhatAPipeDeliversAtEachBreak)
{
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    TInputPipeStream reader{Fd(fds[0])};
    {
        Fd writer(fds[1]);
        const std::string& output = GetParam().output;
        ASSERT_EQ(::write(writer.Get(), output.data(), output.size()), static_cast<ssize_t>(output.size()));
    }
    TStringList list;
    list.LoadFromStream(reader);
    EXPECT_EQ(LinesOf(list), GetParam().lines);
    if (GetParam().lines.empty())
        EXPECT_THROW_MSG(list.Get(0), EStringListError, "List index (0) out of bounds");
}

INSTANTIATE_TEST_SUITE_P(Outputs, StringListLines, testing::ValuesIn(test::LineCases()), test::LineCaseName);

TEST(StringList, StartsEmpty)
{
    TStringList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_THROW_MSG(list.Get(0), EStringListError, "List index (0) out of bounds");
}

TEST(StringList, KeepsAddedLinesInOrderWithRepeats)
{
    TStringList list;
    EXPECT_EQ(list.Add("b"), 0);
    EXPECT_EQ(list.Add("a"), 1);
    EXPECT_EQ(list.Add("b"), 2);
    EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"b", "a", "b"}));
}

TEST(StringList, GetOutsideTheListNamesTheIndex)
{
    TStringList list;
    list.Add("one");
    EXPECT_THROW_MSG(list.Get(1), EStringListError, "List index (1) out of bounds");
    EXPECT_THROW_MSG(list.Get(-1), EStringListError, "List index (-1) out of bounds");
}

TEST(StringList, LoadFromStreamReplacesTheLines)
{
    TStringList list;
    list.Add("old");
    TricklingStream stream("new\n");
    list.LoadFromStream(stream);
    EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"new"}));
}

TEST(InputPipeStream, ServesWhatItTookInBeforeThePipe)
{
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    TInputPipeStream reader{Fd(fds[0])};
    Fd writer(fds[1]);
    ASSERT_EQ(::write(writer.Get(), "first", 5), 5);
    ASSERT_TRUE(reader.TakeIn());
    ASSERT_EQ(::write(writer.Get(), "second", 6), 6);
    writer.Reset();

    char buffer[16] = {};
    EXPECT_EQ(reader.Read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "fir");
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 2u);
    EXPECT_EQ(std::string(buffer, 2), "st");
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(buffer, 6), "second");
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 0u);
    EXPECT_FALSE(reader.TakeIn());
}

} // namespace
