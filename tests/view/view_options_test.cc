/*
 * Runs tables of cases through the functions that read tavo-view's command line and settle its
 * help text, pager, sequences and true colour. Parsing is checked from two sides: accepted
 * parameters are compared field by field with an expected ViewOptions, rejected ones by the
 * returned message, which Spelled flattens so that a plain string also pins which parts count as
 * outside text. The pager, sequence and colour tests hand the environment over as a
 * ViewEnvironment value and set no variables of the process. The checks are non-fatal and
 * labelled, so a failing row does not hide the rows behind it.
 */
#include "view/view_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavo {
namespace {

// A usage error's pieces as one text, with each outside piece in braces.
std::string Spelled(const std::vector<ConsolePiece>& pieces) {
  std::string text;
  for (const ConsolePiece& piece : pieces) {
    // The braces follow the flag, not the text, so an empty outside piece still shows: `--color=`
    // is expected to give `not "{}"`.
    if (piece.outside) text += '{';
    text += piece.text;
    if (piece.outside) text += '}';
  }
  return text;
}

TEST(ParseViewOptionsTest, ReadsOptionsAndTheFile) {
  const struct {
    const char* name;
    // The program's own name is not among them: the first element is already read as an option or
    // the file.
    std::vector<std::string> parameters;
    // Fields that a row leaves out keep their defaults and are compared all the same, so a row
    // also shows that its parameters changed nothing else. Designators must follow the order of
    // declaration: moving a field of ViewOptions can stop this table from compiling.
    ViewOptions expected;
  } kCases[] = {
      {"Nothing", {}, {}},
      {"File", {"guide.txt"}, {.inputName = "guide.txt"}},
      {"StandardInput", {"-"}, {.inputName = "-"}},
      {"ColorAlone", {"--color"}, {.colour = ColourMode::kAlways}},
      {"ColorAlways", {"--color=always"}, {.colour = ColourMode::kAlways}},
      {"ColorNever", {"--color=never"}, {.colour = ColourMode::kNever}},
      {"ColorAuto", {"--color=never", "--color=auto"}, {.colour = ColourMode::kAuto}},
      {"ColorGnuWords", {"--colour=yes"}, {.colour = ColourMode::kAlways}},
      {"ColorGnuWordsNever", {"--color=none"}, {.colour = ColourMode::kNever}},
      {"ColorGnuWordsAuto", {"--color=always", "--color=tty"}, {.colour = ColourMode::kAuto}},
      {"CodePageJoined", {"--codepage=850"}, {.codePage = CodePage::k850}},
      {"CodePageApart", {"--codepage", "850", "x"}, {.inputName = "x", .codePage = CodePage::k850}},
      {"CodePageBack", {"--codepage=850", "--codepage=437"}, {.codePage = CodePage::k437}},
      {"Html", {"--html", "x"}, {.inputName = "x", .html = true}},
      {"TextOnly", {"x", "--text-only"}, {.inputName = "x", .textOnly = true}},
      {"DashDashEndsOptions", {"--", "--html"}, {.inputName = "--html"}},
      {"TrueColor", {"--true-color"}, {.trueColour = true}},
      {"NoPager", {"x", "--no-pager"}, {.inputName = "x", .noPager = true}},
      {"FormatAlone", {"--format", "x"}, {.inputName = "x", .formatText = ""}},
      {"FormatEmpty", {"--format="}, {.formatText = ""}},
      {"FormatWithOptions", {"--format=/J:60 /T:L"}, {.formatText = "/J:60 /T:L"}},
      {"FormatTakesEverythingBehindTheEquals", {"--format==/m:2=x"}, {.formatText = "=/m:2=x"}},
      {"FormatLastCounts", {"--format=/J:60", "--format"}, {.formatText = ""}},
      {"HelpEndsTheReading", {"--help", "--bogus", "a", "b"}, {.action = ViewAction::kHelp}},
      {"VersionEndsTheReading", {"--version", "--help"}, {.action = ViewAction::kVersion}},
  };
  for (const auto& c : kCases) {
    // Fresh for each row, since the parser fills it in place and a value left from the row before
    // could hide an option that was not read.
    ViewOptions options;
    // No pieces means success. `--codepage 850 x` takes the next parameter as its value, while
    // `--format x` does not: x becomes the input name and the format text is empty.
    EXPECT_TRUE(ParseViewOptions(c.parameters, options).empty()) << c.name;
    // For `--help --bogus a b` the action is kHelp and there is no error, though `--bogus` alone,
    // or a second file, would give one.
    EXPECT_EQ(options.action, c.expected.action) << c.name;
    EXPECT_EQ(options.inputName, c.expected.inputName) << c.name;
    EXPECT_EQ(options.colour, c.expected.colour) << c.name;
    EXPECT_EQ(options.codePage, c.expected.codePage) << c.name;
    EXPECT_EQ(options.html, c.expected.html) << c.name;
    EXPECT_EQ(options.textOnly, c.expected.textOnly) << c.name;
    EXPECT_EQ(options.trueColour, c.expected.trueColour) << c.name;
    EXPECT_EQ(options.noPager, c.expected.noPager) << c.name;
    EXPECT_EQ(options.formatText, c.expected.formatText) << c.name;
  }
}

// The message of each usage error, the parameter text it repeats in braces: the console shows
// that part as outside text.
TEST(ParseViewOptionsTest, UsageErrors) {
  const struct {
    // At least one per row, as the first serves as the label below.
    std::vector<std::string> parameters;
    const char* message;
  } kCases[] = {
      {{"--bogus"}, "Unknown option \"{--bogus}\"."},
      {{"-h"}, "Unknown option \"{-h}\"."},
      {{"--colors"}, "Unknown option \"{--colors}\"."},
      {{"--color=sometimes"}, "{--color} takes auto, always or never, not \"{sometimes}\"."},
      {{"--colour=x"}, "{--colour} takes auto, always or never, not \"{x}\"."},
      {{"--color="}, "{--color} takes auto, always or never, not \"{}\"."},
      {{"--codepage=1252"}, "--codepage takes 437 or 850, not \"{1252}\"."},
      {{"--codepage", "1252"}, "--codepage takes 437 or 850, not \"{1252}\"."},
      {{"--codepage"}, "--codepage needs a value: 437 or 850."},
      {{"--html=yes"}, "{--html} takes no value."},
      {{"--no-pager=1"}, "{--no-pager} takes no value."},
      {{"--true-color=always"}, "{--true-color} takes no value."},
      {{"--formats"}, "Unknown option \"{--formats}\"."},
      {{"--help=me"}, "{--help} takes no value."},
      {{"a", "b"}, "Only one FILE can be shown: \"{b}\" is a second one."},
      {{"a", "-"}, "Only one FILE can be shown: \"{-}\" is a second one."},
      {{"--bogus", "--help"}, "Unknown option \"{--bogus}\"."},
  };
  for (const auto& c : kCases) {
    ViewOptions options;
    // The first error in reading order counts: `--bogus --help` reports the unknown option and
    // never gets to the help. The left side is a std::string, so the message is compared by
    // content and not by address.
    EXPECT_EQ(Spelled(ParseViewOptions(c.parameters, options)), c.message) << c.parameters[0];
  }
}

TEST(ViewHelpTextTest, ListsEveryOptionWithTheLineEndGiven) {
  const std::string help = ViewHelpText("\r\n");
  // Kept by hand, not drawn from the parser: a new option or variable has to be added here to be
  // checked. Value forms are spelled as the help prints them, brackets included.
  for (const char* option :
       {"--color[=WHEN]", "--true-color", "--codepage=PAGE", "--text-only", "--html",
        "--format[=OPTIONS]", "--no-pager", "--help", "--version", "TAVO_PAGER", "NO_COLOR"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  EXPECT_TRUE(help.starts_with("Usage: tavo-view [OPTIONS] [FILE]\r\n"));
  // Both searches give the first match, so a bare line feed ahead of the first CR LF would make
  // the left side smaller.
  EXPECT_EQ(help.find('\n'), help.find("\r\n") + 1);
}

TEST(PagerCommandTest, TavoPagerThenPagerThenLess) {
  // Unset differs from set but empty: an unset TAVO_PAGER passes the choice on to PAGER, an empty
  // one ends it with no pager, even with PAGER at "most".
  const std::optional<std::string_view> unset;
  const struct {
    const char* name;
    ViewEnvironment environment;
    bool onWindows;  // no pager by default
    std::string_view command;
  } kCases[] = {
      {"NothingSet", {}, false, "less"},
      {"NothingSetOnWindows", {}, true, ""},
      {"Pager", {.pager = "most"}, false, "most"},
      {"PagerWithArguments", {.pager = "less -R"}, false, "less -R"},
      {"PagerOnWindows", {.pager = "more"}, true, "more"},
      {"TavoPagerFirst", {.tavoPager = "pg", .pager = "most"}, false, "pg"},
      {"EmptyTavoPagerIsNone", {.tavoPager = "", .pager = "most"}, false, ""},
      {"EmptyPagerIsNone", {.tavoPager = unset, .pager = ""}, false, ""},
      {"BlankPagerIsNone", {.pager = " \t "}, false, ""},
      {"CatIsNone", {.pager = "cat"}, false, ""},
      {"CatWithArgumentsIsAPager", {.pager = "cat -v"}, false, "cat -v"},
      {"TavoPagerCatIsNone", {.tavoPager = "cat", .pager = "most"}, false, ""},
  };
  for (const auto& c : kCases) {
    // The flag passed is the reverse of `onWindows`: it allows the fallback to "less". It matters
    // only when neither variable is set, so PAGER "more" still counts on Windows. Only the bare
    // word "cat" means no pager; "cat -v" is run as given.
    EXPECT_EQ(PagerCommand(c.environment, !c.onWindows), c.command) << c.name;
  }
}

TEST(WritesSequencesTest, AutoHeedsTheTerminalNoColorAndDumbTerminals) {
  const struct {
    const char* name;
    ColourMode mode;
    ViewEnvironment environment;
    bool terminal;
    bool sequences;
  } kCases[] = {
      {"AutoOnATerminal", ColourMode::kAuto, {.term = "xterm"}, true, true},
      {"AutoWithoutTerm", ColourMode::kAuto, {}, true, true},
      {"AutoOnAFile", ColourMode::kAuto, {}, false, false},
      {"AutoNoColor", ColourMode::kAuto, {.noColor = "1"}, true, false},
      {"AutoEmptyNoColor", ColourMode::kAuto, {.noColor = ""}, true, true},
      {"AutoDumbTerminal", ColourMode::kAuto, {.term = "dumb"}, true, false},
      {"AlwaysNoColor", ColourMode::kAlways, {.noColor = "1", .term = "dumb"}, false, true},
      {"NeverOnATerminal", ColourMode::kNever, {.term = "xterm"}, true, false},
  };
  for (const auto& c : kCases) {
    // NO_COLOR counts only when it is not empty, and like the "dumb" terminal it weighs on kAuto
    // alone: kAlways gives sequences even with both set and no terminal.
    EXPECT_EQ(WritesSequences(c.mode, c.environment, c.terminal), c.sequences) << c.name;
  }
}

TEST(WritesTrueColourTest, TheOptionOrColorTerm) {
  const struct {
    const char* name;
    bool option;
    // Unset and empty are separate rows with the same outcome: only "truecolor" and "24bit" turn
    // true colour on, not just any value.
    std::optional<std::string_view> colorTerm;
    bool trueColour;
  } kCases[] = {
      {"Neither", false, std::nullopt, false}, {"Option", true, std::nullopt, true},
      {"Truecolor", false, "truecolor", true}, {"24bit", false, "24bit", true},
      {"OtherValue", false, "yes", false},     {"Empty", false, "", false},
  };
  for (const auto& c : kCases) {
    ViewOptions options;
    // Set directly rather than through the parser, so a fault in reading `--true-color` cannot
    // fail this test.
    options.trueColour = c.option;
    EXPECT_EQ(WritesTrueColour(options, {.colorTerm = c.colorTerm}), c.trueColour) << c.name;
  }
}

}  // namespace
}  // namespace tavo
