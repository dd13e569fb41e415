// What the speed buttons look like, read back from the X server: faces,
// the caption's place, the highlight, the background, resizing, and
// captions that Pango must not see as they are.

#include "tests/gui/gui.h"
#include "tests/support/repeat.h"

#include "widgets/captionpainter.h"

#include <chrono>
#include <optional>

namespace {

using gui::GuiTest;
using namespace std::chrono_literals;

// GdkColor has 16 bits a channel. The high byte of each is kept and packed as 0xRRGGBB, the form
// in which Shot gives pixels: red 0xFFFF, green 0x8080, blue 0 becomes 0xFF8000.
unsigned long Rgb(const GdkColor& c)
{
    return (static_cast<unsigned long>(c.red >> 8) << 16) | (static_cast<unsigned long>(c.green >> 8) << 8)
           | (c.blue >> 8);
}

// A rectangle of client coordinates.
struct Box {
    int left, top, right, bottom; // right and bottom exclusive
    bool operator==(const Box&) const = default;
};

// Lets a failed comparison print the two boxes as half-open ranges instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Box& b)
{
    return os << "[" << b.left << "," << b.top << " - " << b.right << "," << b.bottom << ")";
}

// Measures what a button has drawn and works out from Pango what it should have drawn. Ink reads
// the screen and ExpectedInk does the sums. Both give boxes in client coordinates, cut to the same
// content area, so they can be compared directly.
class Drawing : public GuiTest {
protected:
    GtkStyle& ButtonStyle() { return *Form().ButtonStyle(); }

    // The button's rectangle less the theme's border on each side, still in client coordinates.
    // With a thickness of 2 both ways, a button of 100 by 30 at (10, 20) has its content at (12,
    // 22), 96 by 26.
    TRect Content(const TControl& button)
    {
        const GtkStyle& style = ButtonStyle();
        return {button.Left() + style.xthickness, button.Top() + style.ythickness,
                button.Width() - 2 * style.xthickness, button.Height() - 2 * style.ythickness};
    }

    // The pixels of the content area that are not the face's colour, as a
    // box in client coordinates; nothing when there are none.
    std::optional<Box> Ink(const TControl& button, GtkStateType state)
    {
        const TRect content = Content(button);
        const auto shot = Shot(GdkRectangle{content.left, content.top, content.width, content.height});
        // The button must already be in this state when the shot is taken. With the face colour of
        // another state, the plain face itself would count as ink.
        const unsigned long face = Rgb(ButtonStyle().bg[state]);
        std::optional<Box> box;
        for (int y = 0; y < shot->Height(); ++y)
            for (int x = 0; x < shot->Width(); ++x) {
                if (shot->Pixel(x, y) == face)
                    continue;
                // The shot starts at the content area's corner, so its pixels are moved back to
                // client coordinates.
                const int cx = content.left + x;
                const int cy = content.top + y;
                // The first ink pixel starts the box at one pixel in size, and the later ones
                // stretch it.
                if (!box)
                    box = Box{cx, cy, cx + 1, cy + 1};
                box->left = std::min(box->left, cx);
                box->top = std::min(box->top, cy);
                // The right and bottom edges are exclusive, hence one past the pixel.
                box->right = std::max(box->right, cx + 1);
                box->bottom = std::max(box->bottom, cy + 1);
            }
        return box;
    }

    // Where Pango says the ink of text lies when placed by the centring
    // rule in the button's content area, cut as the button cuts it.
    Box ExpectedInk(const TControl& button, const std::string& text, bool down)
    {
        // The text is what is to be seen, not the caption: for the caption "R&&D" the caller
        // passes "R&D", as Pango would show both ampersands.
        PangoLayout* layout = gtk_widget_create_pango_layout(Form().ClientWidget(), text.c_str());
        PangoRectangle ink;
        PangoRectangle logical;
        // The logical size is what gets centred. The ink rectangle is relative to the layout's
        // origin and says where the glyphs really leave pixels.
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        g_object_unref(layout);
        const TRect content = Content(button);
        const int shift = down ? 1 : 0;
        // The division rounds toward zero, also for text wider than the area: 37 pixels of room
        // and a text of 10 give an offset of 13, while 30 and 41 give -5, not -6. A press moves
        // the text one pixel right and down.
        const int x = content.left + (content.width - logical.width) / 2 + shift;
        const int y = content.top + (content.height - logical.height) / 2 + shift;
        // Cut to the content area because Ink looks at nothing outside it, although wide text does
        // show over the left border.
        return {std::max(x + ink.x, content.left), std::max(y + ink.y, content.top),
                std::min(x + ink.x + ink.width, content.Right()), std::min(y + ink.y + ink.height, content.Bottom())};
    }
};

// Takes each button through normal, highlighted and pressed, and compares whole shots. The states
// are asserted before the shots, so that a missed highlight is not mistaken for a wrong drawing.
TEST_F(Drawing, FacesDifferByState)
{
    for (TSpeedButton* button : {Form().Wide, Form().Exit}) {
        const auto up = Shot(*button);
        MoveToCentre(*button);
        ASSERT_EQ(button->State(), TButtonState::bsHot);
        const auto hot = Shot(*button);
        Press();
        ASSERT_EQ(button->State(), TButtonState::bsDown);
        const auto down = Shot(*button);
        Release();
        // The release leaves the pointer on the button, which would stay highlighted. It has to go
        // before the last shot is compared with the first.
        MoveAway();
        EXPECT_FALSE(*up == *down) << button->Name();
        EXPECT_FALSE(*up == *hot) << button->Name();
        EXPECT_FALSE(*hot == *down) << button->Name();
        EXPECT_TRUE(*Shot(*button) == *up) << button->Name() << ": the highlight went";
    }
}

TEST_F(Drawing, FaceColoursAreTheThemesButtonBox)
{
    // Sampled beside the caption, inside the border.
    TSpeedButton& exit = *Form().Exit;
    // The spot stays the same for all three states, so that only the face's colour can change
    // under it.
    const TRect content = Content(exit);
    const GdkRectangle spot{content.left + 2, content.top + 2, 1, 1};
    EXPECT_EQ(Shot(spot)->Pixel(0, 0), Rgb(ButtonStyle().bg[GTK_STATE_NORMAL]));
    MoveToCentre(exit);
    EXPECT_EQ(Shot(spot)->Pixel(0, 0), Rgb(ButtonStyle().bg[GTK_STATE_PRELIGHT]));
    Press();
    EXPECT_EQ(Shot(spot)->Pixel(0, 0), Rgb(ButtonStyle().bg[GTK_STATE_ACTIVE]));
    Release();
}

struct CaptionRow {
    const char* name;
    std::string caption;
    std::string drawn; // what Pango is to show
    bool wide;         // on the wide button, else on "X"
};

void PrintTo(const CaptionRow& row, std::ostream* os) { *os << row.name; }

// Runs each caption twice over, at rest and pressed, on whichever button the row names.
class CaptionPlace : public Drawing, public ::testing::WithParamInterface<CaptionRow> {};

TEST_P(CaptionPlace, InkCentredByTheRuleAndOnePixelOffWhilePressed)
{
    const CaptionRow& row = GetParam();
    TSpeedButton& button = row.wide ? *Form().Wide : *Form().Exit;
    button.SetText(row.caption);
    // Measured before the pointer comes near, while the face still has its normal colour.
    const std::optional<Box> up = Ink(button, GTK_STATE_NORMAL);
    // An empty result has no box to compare, so the test stops here instead of reading one.
    ASSERT_TRUE(up);
    EXPECT_EQ(*up, ExpectedInk(button, row.drawn, false));

    MoveToCentre(button);
    Press();
    const std::optional<Box> down = Ink(button, GTK_STATE_ACTIVE);
    ASSERT_TRUE(down);
    // The pressed text is shifted but the content area is not, so ink that reaches the edge is
    // still cut at the same place.
    EXPECT_EQ(*down, ExpectedInk(button, row.drawn, true));
    Release();
}

INSTANTIATE_TEST_SUITE_P(Captions, CaptionPlace,
                         ::testing::Values(CaptionRow{"Stored", "Meine IP im Internet", "Meine IP im Internet", true},
                                           CaptionRow{"Exit", "X", "X", false},
                                           CaptionRow{"Address", "203.0.113.7", "203.0.113.7", true},
                                           CaptionRow{"DoubledAmpersand", "R&&D", "R&D", true},
                                           CaptionRow{"LoneAmpersandAtTheEnd", "R&&D&", "R&D", false},
                                           CaptionRow{"OddWidthOnExit", "Ende!", "Ende!", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The caption is wider than the button, so centring puts its start left of the content area and
// its end right of it. Ink therefore has to touch both edges. What happens on the border is then
// found by comparing shots with and without the text.
TEST_F(Drawing, WideCaptionIsCutAtTheContentAreaAndAtTheButtonsLeftEdge)
{
    TSpeedButton& exit = *Form().Exit;
    const std::string text = "Ein Text, der viel breiter ist als der Knopf selbst";
    exit.SetText(text);
    const TRect content = Content(exit);
    const std::optional<Box> ink = Ink(exit, GTK_STATE_NORMAL);
    ASSERT_TRUE(ink);
    EXPECT_EQ(ink->left, content.left);
    EXPECT_EQ(ink->right, content.Right());
    const Box expected = ExpectedInk(exit, text, false);
    EXPECT_EQ(ink->left, expected.left);
    EXPECT_EQ(ink->right, expected.right);

    // The border strips beside the content area: the text shows over the
    // left one, up to the button's own edge, and not over the right one.
    const GdkRectangle leftStrip{exit.Left(), content.top, content.left - exit.Left(), content.height};
    const GdkRectangle rightStrip{content.Right(), content.top, exit.Left() + exit.Width() - content.Right(),
                                  content.height};
    // One column of pixels just left of the button, where the text must not spill onto the
    // background.
    const GdkRectangle beyond{exit.Left() - 1, content.top, 1, content.height};
    const auto left = Shot(leftStrip);
    const auto right = Shot(rightStrip);
    const auto outside = Shot(beyond);
    // With the caption gone, a strip that changes had text over it and a strip that stays the same
    // had none. This must come after the three shots above.
    exit.SetText("");
    EXPECT_FALSE(*Shot(leftStrip) == *left);
    EXPECT_TRUE(*Shot(rightStrip) == *right);
    EXPECT_TRUE(*Shot(beyond) == *outside);
    EXPECT_FALSE(Ink(exit, GTK_STATE_NORMAL)) << "an empty caption leaves the face blank";
}

// Draws the same word with and without the mark. The letters fall in the same place both times, so
// the pixels that differ are the underline, and each must lie within the G's width and not above
// the baseline.
TEST_F(Drawing, UnderlineLiesUnderTheMarkedLetterOnly)
{
    TSpeedButton& wide = *Form().Wide;
    wide.SetText("Go");
    const auto plain = Shot(wide);
    wide.SetText("&Go");
    const auto marked = Shot(wide);

    PangoLayout* layout = gtk_widget_create_pango_layout(Form().ClientWidget(), "Go");
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    PangoRectangle g;
    // Byte index 0 is the G. The rectangle is in Pango units, which PANGO_PIXELS rounds to whole
    // pixels.
    pango_layout_index_to_pos(layout, 0, &g);
    const int baseline = PANGO_PIXELS(pango_layout_get_baseline(layout));
    g_object_unref(layout);
    // The origin comes from the painter's own centring function and is in client coordinates. The
    // button's left edge is taken off below, as the shots count from the button's corner.
    const TPoint at = CaptionOrigin(Content(wide), width, height, false);
    const int gLeft = at.x + PANGO_PIXELS(g.x) - wide.Left();
    const int gRight = at.x + PANGO_PIXELS(g.x + g.width) - wide.Left();

    int changed = 0;
    for (int y = 0; y < plain->Height(); ++y)
        for (int x = 0; x < plain->Width(); ++x)
            if (plain->Pixel(x, y) != marked->Pixel(x, y)) {
                ++changed;
                EXPECT_GE(x, gLeft);
                EXPECT_LT(x, gRight);
                // Here the shot's row is turned into a client row instead, to match the origin's
                // y.
                EXPECT_GE(y + wide.Top(), at.y + baseline);
            }
    // Without a single changed pixel the checks in the loop would all pass unrun.
    EXPECT_GT(changed, 0) << "no underline";
}

TEST_F(Drawing, BackgroundShowsAroundAndBetweenTheButtons)
{
    // The client area at its starting size, so column 319 and row 148 are its last.
    const auto shot = Shot(GdkRectangle{0, 0, 320, 149});
    const unsigned long background = Background();
    // Corners, left of "X", the gap between the buttons, the strip right
    // of both and the rows below the wide button.
    for (const auto& [x, y] : {std::pair{0, 0}, {319, 0}, {0, 148}, {319, 148}, {100, 40}, {167, 40}, {160, 79},
                              {160, 87}, {314, 50}, {316, 120}, {1, 100}, {160, 144}})
        EXPECT_EQ(shot->Pixel(x, y), background) << x << "," << y;
}

struct SizeRow {
    int width;
    int height;
};

void PrintTo(const SizeRow& row, std::ostream* os) { *os << row.width << "x" << row.height; }

// One size is larger than the starting 320 by 149 both ways, the other smaller both ways, so the
// window is once extended and once cut.
class Resizing : public Drawing, public ::testing::WithParamInterface<SizeRow> {};

TEST_P(Resizing, ButtonsKeepPlaceAndSize)
{
    // Taken before the resize, as the pattern that the part common to both sizes must still show.
    const auto before = Shot(GdkRectangle{0, 0, 320, 149});
    const GdkRectangle wide = Form().Wide->BoundsRect();
    const GdkRectangle exit = Form().Exit->BoundsRect();
    const auto [width, height] = GetParam();
    Resize(width, height);
    const auto after = Shot(GdkRectangle{0, 0, width, height});
    const unsigned long background = Background();
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Inside the old area each pixel must be as it was, and outside it there must be plain
            // background. At 200 by 100 all pixels fall in the old area; at 600 by 400 the pixel
            // (320, 0) is the first that must be background.
            const unsigned long want = x < 320 && y < 149 ? before->Pixel(x, y) : background;
            // The count goes up for each wrong pixel, but just the first five are reported, so a
            // shifted drawing does not flood the log.
            if (after->Pixel(x, y) != want && ++mismatches <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
        }
    EXPECT_EQ(mismatches, 0);
    // A layout that stretched or moved its children with the window would show up here.
    EXPECT_EQ(Form().Wide->BoundsRect().width, wide.width);
    EXPECT_EQ(Form().Wide->BoundsRect().x, wide.x);
    EXPECT_EQ(Form().Exit->BoundsRect().height, exit.height);
    EXPECT_EQ(Form().Exit->BoundsRect().y, exit.y);
    // The client area is the whole window: no room taken by scroll bars.
    EXPECT_EQ(Form().ClientWidget()->allocation.width, width);
    EXPECT_EQ(Form().ClientWidget()->allocation.height, height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Resizing, ::testing::Values(SizeRow{600, 400}, SizeRow{200, 100}));

TEST_F(Drawing, CutOffPartOfAButtonIsNotUnderThePointer)
{
    Resize(200, 100);
    // The last column still inside the window, and within the button.
    MoveTo(199, 40);
    EXPECT_EQ(Form().Exit->State(), TButtonState::bsHot);
    MoveTo(230, 40); // over the button's rectangle, but off the window
    EXPECT_EQ(Form().Exit->State(), TButtonState::bsUp);
}

TEST_F(Drawing, EqualCaptionRepaintsNothing)
{
    TSpeedButton& wide = *Form().Wide;
    const GdkRectangle bounds = wide.BoundsRect();
    // Handles expose events still waiting, so that they are not counted against the caption set
    // next.
    gui::Pump();
    int exposes = Exposes();
    // Equal to the caption the button already has but held in a different string, so the
    // comparison must go by content.
    wide.SetText(std::string("Meine IP im Internet"));
    gui::Pump();
    EXPECT_EQ(Exposes(), exposes);

    wide.SetText("203.0.113.7");
    // The counterpart to the check above: a new caption must repaint. Otherwise a button that did
    // not repaint at all would pass.
    EXPECT_TRUE(gui::PumpUntil([&] { return Exposes() > exposes; }));
    EXPECT_EQ(wide.Caption(), "203.0.113.7");
    // The button must not fit itself to its text: the shorter caption leaves place and size alone.
    const GdkRectangle now = wide.BoundsRect();
    EXPECT_EQ(now.x, bounds.x);
    EXPECT_EQ(now.y, bounds.y);
    EXPECT_EQ(now.width, bounds.width);
    EXPECT_EQ(now.height, bounds.height);

    exposes = Exposes();
    wide.SetText("203.0.113.7");
    gui::Pump();
    EXPECT_EQ(Exposes(), exposes);
}

using namespace std::string_literals;

// Also the row type of the long-caption tests further down.
struct BadRow {
    const char* name;
    // A std::string and not a char pointer, as some rows hold NUL bytes that would end a C string
    // early.
    std::string caption;
};

void PrintTo(const BadRow& row, std::ostream* os) { *os << row.name; }

class BadCaptions : public Drawing, public ::testing::WithParamInterface<BadRow> {};

// Every test fails on a GLib warning (see GuiTest); here the caption must
// also stay as it came and draw within a hang guard's time.
TEST_P(BadCaptions, DrawWithoutWarningsAndStayAsTheyCame)
{
    TSpeedButton& wide = *Form().Wide;
    const std::string& caption = GetParam().caption;
    // Read before the caption is set, so the wait below sees the repaint that this caption causes.
    const int exposes = Exposes();
    wide.SetText(caption);
    ASSERT_TRUE(gui::PumpUntil([&] { return Exposes() > exposes; }, e2e::Patience(30s)));
    EXPECT_EQ(wide.Caption(), caption);
    // Ink here just has to exist. Where it lies is left open, as the captions are cut or cleaned
    // before Pango sees them.
    EXPECT_TRUE(Ink(wide, GTK_STATE_NORMAL)) << "nothing drawn";
    // Still answering: the highlight follows the pointer, and a press
    // redraws the caption.
    MoveToCentre(*Form().Exit);
    EXPECT_TRUE(gui::PumpUntil([&] { return Form().Exit->State() == TButtonState::bsHot; }));
    // Back to the wide button for the press, which draws the caption again on the pressed face.
    MoveToCentre(wide);
    Press();
    EXPECT_TRUE(Ink(wide, GTK_STATE_ACTIVE));
    Release();
    EXPECT_EQ(Form().wideClicks.size(), 1u);
}

// The lengths given to Repeat are bytes, not repetitions.
const std::size_t kMiB = 1 << 20;

// The s suffix keeps NUL bytes in the strings. Some literals are split because an escape takes in
// the digits that follow: "\x1Be" would be read as one hex number, and "\0203" as the octal escape
// \020 and a 3.
INSTANTIATE_TEST_SUITE_P(
    Captions, BadCaptions,
    ::testing::Values(BadRow{"InvalidUtf8", "\xFF\xFE 203.0.113.7 \xC0\xAF\xED\xA0\x80 \xE2\x82"},
                      BadRow{"NulBytes", "\0\0"s "203\0.0.113.7"s "\0"s},
                      BadRow{"InvalidMarked", "&\xFF" "bc&&\0"s},
                      BadRow{"ControlCharacters", "a\tb\rc\nd\x1B" "e"},
                      BadRow{"MegabyteOfDigits", test::Repeat("203.0.113.7 ", kMiB)},
                      BadRow{"MegabyteOfLetters", test::Repeat("Meine IP im Internet AVATAR Wolf ", kMiB)},
                      BadRow{"MegabyteOfInvalidBytes", test::Repeat("\xFF", kMiB)},
                      BadRow{"MegabyteOfNul", test::Repeat("\0"s, kMiB)},
                      BadRow{"MegabyteMixed", test::Repeat("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\0x&&&y"s, kMiB)},
                      BadRow{"MegabyteOfManyScripts",
                             test::Repeat("abc \xD0\x96\xD0\xB8 \xCE\xB1\xCE\xB2 \xE4\xB8\xAD\xE6\x96\x87 \xD7\xA9\xD7\x9C "
                                    "\xD8\xB3\xD9\x84 \xE0\xA4\xB9\xE0\xA4\xBF ",
                                    kMiB)},
                      // One letter and then 300,000 characters that take no
                      // room: one cluster of marks, joiners and the like.
                      BadRow{"LetterUnderManyMarks", "a" + test::Repeat("\xCC\x81", 600000)},
                      BadRow{"ManyJoiners", "a" + test::Repeat("\xE2\x80\x8D", 900000)},
                      BadRow{"ManyZeroWidthSpaces", "a" + test::Repeat("\xE2\x80\x8B", 900000)},
                      BadRow{"ManyVariationSelectors", "a" + test::Repeat("\xEF\xB8\x8F", 900000)},
                      BadRow{"ManySoftHyphens", "a" + test::Repeat("\xC2\xAD", 600000)},
                      BadRow{"ManyUnassignedIgnorables", "a" + test::Repeat("\xF3\xA0\x82\x80", 1200000)},
                      // U+F6D1, private use, is a mark in DejaVu Serif.
                      BadRow{"ManyMarksOfAFont", "a" + test::Repeat("\xEF\x9B\x91", 900000)},
                      BadRow{"MarksBetweenMarksOfAFont", "a" + test::Repeat("\xCC\x81\xEF\x9B\x91", 750000)}),
    [](const auto& info) { return std::string(info.param.name); });

struct PileRow {
    const char* name;
    std::string caption;
    std::string drawn; // what is to be seen
};

void PrintTo(const PileRow& row, std::ostream* os) { *os << row.name; }

// Draws the short form and the long one on the same button and wants the same picture, so the cut
// must not disturb the letters around the pile.
class Piles : public Drawing, public ::testing::WithParamInterface<PileRow> {};

// Characters that take no room pile up in one place: past the first thirty
// of a run nothing more is drawn, and the caption stays as it came.
TEST_P(Piles, DrawAsTheirFirstThirty)
{
    // The rows below are written out for a limit of thirty. If the limit changes, this stops the
    // test before it reports misleading pixel differences.
    ASSERT_EQ(kMaxZeroWidthRun, 30u);
    TSpeedButton& wide = *Form().Wide;
    wide.SetText(GetParam().drawn);
    const auto expected = Shot(wide);
    wide.SetText(GetParam().caption);
    EXPECT_TRUE(*Shot(wide) == *expected);
    // The shortening is for drawing alone; the caption read back still has its full length.
    EXPECT_EQ(wide.Caption(), GetParam().caption);
}

// Each drawn form holds thirty characters of no width: 60 bytes at two bytes each, 90 at three, or
// 75 as fifteen pairs of a two-byte and a three-byte mark. Text follows each pile, to show that
// drawing goes on after it, and in the last row the underline must still find its letter.
INSTANTIATE_TEST_SUITE_P(
    Captions, Piles,
    ::testing::Values(PileRow{"CombiningMarks", "Ka" + test::Repeat("\xCC\x81", 600000) + "ffee",
                              "Ka" + test::Repeat("\xCC\x81", 60) + "ffee"},
                      PileRow{"SoftHyphensOfALongCaption", "x" + test::Repeat("\xC2\xAD", 600000) + "y",
                              "x" + test::Repeat("\xC2\xAD", 60) + "y"},
                      PileRow{"MarksBetweenMarksOfAFont", "a" + test::Repeat("\xCC\x81\xEF\x9B\x91", 750000) + "b",
                              "a" + test::Repeat("\xCC\x81\xEF\x9B\x91", 75) + "b"},
                      PileRow{"MarkedLetterAfterAPile", "1" + test::Repeat("\xE2\x80\x8D", 900000) + "&2",
                              "1" + test::Repeat("\xE2\x80\x8D", 90) + "&2"}),
    [](const auto& info) { return std::string(info.param.name); });

// A caption just long enough to be measured from its characters' advances
// stands exactly where Pango's layout of all of it would put it.
class LongCaptionExtent : public Drawing, public ::testing::WithParamInterface<BadRow> {};

TEST_P(LongCaptionExtent, MatchesTheWholeLayout)
{
    const std::string& text = GetParam().caption;
    // At or below the limit the painter would not take the path for long captions, and the test
    // would prove nothing about it.
    ASSERT_GT(text.size(), TCaptionPainter::kWholeLayoutLimit);
    TCaptionPainter painter;
    painter.SetCaption(text, true);
    const TCaptionPainter::CaptionSize extent = painter.Extent(Form().ClientWidget());
    // The reference: the complete text in one layout, with nothing left out.
    PangoLayout* layout = gtk_widget_create_pango_layout(Form().ClientWidget(), nullptr);
    // Keeps the text to a single line whatever separators it may hold.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    EXPECT_EQ(extent.width, width);
    EXPECT_EQ(extent.height, height);
}

// About 100,000 bytes each, so that even a small rounding error per character would add up to a
// visible difference in width.
INSTANTIATE_TEST_SUITE_P(Texts, LongCaptionExtent,
                         ::testing::Values(BadRow{"Digits", test::Repeat("203.0.113.7 ", 100000)},
                                           BadRow{"Hex", test::Repeat("2001:db8::ff00:42:8329 ", 100000)},
                                           BadRow{"Words", test::Repeat("Meine IP im Internet ", 100000)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Just past the length from which only the visible part is laid out, the
// drawing is the same, pixel for pixel, as that of the whole layout, drawn
// here into a pixmap with the same theme calls.
class LongCaptionPixels : public Drawing, public ::testing::WithParamInterface<BadRow> {};

// Compares two drawings of one caption: the button's own, read from the screen, and one made here
// from a layout of the entire text. The box, the origin and the clip must follow the button's
// rules exactly, or pixels differ for reasons that have nothing to do with the text.
TEST_P(LongCaptionPixels, SameAsTheWholeLayoutDrawn)
{
    const std::string& text = GetParam().caption;
    ASSERT_GT(text.size(), TCaptionPainter::kWholeLayoutLimit);
    TSpeedButton& wide = *Form().Wide;
    wide.SetText(text);
    const auto shot = Shot(wide);

    GtkWidget* client = Form().ClientWidget();
    GtkStyle* style = &ButtonStyle();
    const int width = wide.Width();
    const int height = wide.Height();
    // A depth of -1 takes the depth of the client's window, so the pixels of both drawings have
    // the same format.
    GdkPixmap* pixmap = gdk_pixmap_new(client->window, width, height, -1);
    // Drawn at (0, 0), as the pixmap holds just the button. The normal state fits because the
    // pointer is not on the button.
    gtk_paint_box(style, pixmap, GTK_STATE_NORMAL, GTK_SHADOW_OUT, nullptr, client, "button", 0, 0, width, height);
    PangoLayout* layout = gtk_widget_create_pango_layout(client, nullptr);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    int textWidth = 0;
    int textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    // Like Content, but counted from the button's own corner and not the client's, to match the
    // pixmap.
    const TRect content{style->xthickness, style->ythickness, width - 2 * style->xthickness,
                        height - 2 * style->ythickness};
    const TPoint at = CaptionOrigin(content, textWidth, textHeight, false);
    // Starts at the button's left edge and not at the content area's, since wide text runs over
    // the left border but stops before the right one.
    GdkRectangle clip{0, 0, content.Right(), height};
    gtk_paint_layout(style, pixmap, GTK_STATE_NORMAL, FALSE, &clip, client, "label", at.x, at.y, layout);
    g_object_unref(layout);
    GdkImage* image = gdk_drawable_get_image(pixmap, 0, 0, width, height);
    // The loop compares the low 24 bits of the image, as Shot's pixels hold colour alone, and
    // reports the first five differences by place.
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((gdk_image_get_pixel(image, x, y) & 0xFFFFFF) != shot->Pixel(x, y) && ++mismatches <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
    EXPECT_EQ(mismatches, 0);
    g_object_unref(image);
    g_object_unref(pixmap);
}

// The lengths are just above the limit, so the assertion on kWholeLayoutLimit fails if the limit
// is raised past them, and the rows must then grow with it. The texts vary in what shifts glyphs:
// plain words, digits, letters of several bytes and kerned pairs.
INSTANTIATE_TEST_SUITE_P(Texts, LongCaptionPixels,
                         ::testing::Values(BadRow{"Words", test::Repeat("Meine IP im Internet ", 4200)},
                                           BadRow{"Digits", test::Repeat("203.0.113.7 ", 4201)},
                                           BadRow{"Accented", test::Repeat("Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln "
                                                                     "\xE2\x80\x94 ",
                                                                     4300)},
                                           BadRow{"KerningPairs", test::Repeat("AVATAR Wolf Tower rn LT ", 4250)}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
