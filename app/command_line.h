// The program's command line: `dictionary`, `dictionary WORD...` and
// `dictionary --selection` (--help and --version are answered before Qt
// starts, see Project1.cpp), and what is taken of a text handed to the window
// as the word to look up.
#pragma once

#include <QString>
#include <QStringList>

namespace app {

struct CommandLine {
    enum class Kind { kWindow, kWord, kSelection, kWrong };
    Kind kind = Kind::kWindow;
    QString word;   // kWord: the words given, joined by blanks
    QString error;  // kWrong: what is wrong
};

// arguments: what is left after the program's name once Qt has taken its
// own options (-platform, -display ...). "--" ends the options: what follows
// is words, even when it begins with "-".
CommandLine ParseCommandLine(const QStringList& arguments);

// A handed text is cut to this many characters: a look-up is a word or a
// phrase, not a page someone selected whole.
inline constexpr int kLongestLookUp = 256;

// The word to look up in a text handed over (an argument, a selection): white
// space runs become one blank, what is neither a letter nor a digit is cut
// from both ends ("«cat»," gives cat), at most kLongestLookUp characters.
QString WordToLookUp(const QString& text);

// The text selected in another program: the primary selection where the
// window system has one and it holds text, the clipboard otherwise.
QString DesktopSelection();

}  // namespace app
