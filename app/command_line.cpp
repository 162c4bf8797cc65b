/*
 * Sorts the program's arguments into a request and cuts handed text down to a word to look up.
 * Parsing collects options and words first and settles the kind of request after the last
 * argument, unless an unknown option ends it early. The functions share no state, and the
 * desktop's text is returned uncut.
 */
#include "app/command_line.h"

#include <QClipboard>
#include <QGuiApplication>

namespace app {

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine line;
    QStringList words;
    bool options = true;
    bool selection = false;
    for (const QString& argument : arguments) {
        if (options && argument == QLatin1String("--")) {
            options = false;
        } else if (options && argument == QLatin1String("--selection")) {
            // Only noted here: a word may still follow, and that combination is refused after the
            // loop.
            selection = true;
        } else if (options && argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
            // A lone "-" is too short to get here and counts as a word.
            line.kind = CommandLine::Kind::kWrong;
            line.error = QStringLiteral("unknown option %1").arg(argument);
            return line;
        } else {
            words << argument;
        }
    }
    if (selection && !words.isEmpty()) {
        line.kind = CommandLine::Kind::kWrong;
        line.error = QStringLiteral("--selection takes no word");
    } else if (selection) {
        line.kind = CommandLine::Kind::kSelection;
    } else if (!words.isEmpty()) {
        line.kind = CommandLine::Kind::kWord;
        line.word = words.join(QLatin1Char(' '));
    }
    return line;
}

QString WordToLookUp(const QString& text) {
    QString word = text.simplified();
    const auto is_word_character = [](QChar c) { return c.isLetterOrNumber() || c.isMark(); };
    qsizetype first = 0;
    while (first < word.size() && !is_word_character(word.at(first))) ++first;
    // One past the kept end: for "(re-do)!" first stops at 1 and last at 6, so mid(1, 5) gives
    // "re-do", its inner hyphen kept. Without a letter or digit the two meet and the word is
    // empty.
    qsizetype last = word.size();
    while (last > first && !is_word_character(word.at(last - 1))) --last;
    word = word.mid(first, last - first);
    if (word.size() > kLongestLookUp) {
        word.truncate(kLongestLookUp);
        // A surrogate pair is never cut in two.
        if (word.back().isHighSurrogate()) word.chop(1);
    }
    return word;
}

QString DesktopSelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return {};
    if (clipboard->supportsSelection()) {
        const QString selected = clipboard->text(QClipboard::Selection);
        // A selection of nothing but white space counts as none.
        if (!selected.trimmed().isEmpty()) return selected;
    }
    return clipboard->text(QClipboard::Clipboard);
}

}  // namespace app
