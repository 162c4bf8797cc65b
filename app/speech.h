// Pronunciation: English text spoken through Qt TextToSpeech. The program's
// one speaker is made on first use (loading an engine and its voices costs
// more than the window's start-up); tests put a recording speaker in its
// place. Where there is no engine or no English voice, or the engine fails
// (no sound server), the speaker says why instead: the menu item and the key
// are then disabled with that reason as their tooltip, never an error box.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "dictionary/pronunciation.h"

class QAction;
class QMenu;
class QTextToSpeech;
class RichTextViewWidget;

namespace app {

class Speaker {
public:
    virtual ~Speaker() = default;
    // Empty when the speaker can speak; otherwise why it cannot, in Russian.
    virtual QString WhyNot() = 0;
    virtual void Say(const QString& english) = 0;
};

// The engines tried, best first: the desktop's speech-dispatcher where the
// system has it (its voices are the ones the user set up), then Flite, which
// speaks English offline, then whatever else Qt finds.
QStringList PreferredEngines(const QStringList& available);

// Qt TextToSpeech with the first engine (PreferredEngines) that is ready and
// has an English voice.
class TextToSpeechSpeaker : public QObject, public Speaker {
    Q_OBJECT
public:
    explicit TextToSpeechSpeaker(QObject* parent = nullptr);
    ~TextToSpeechSpeaker() override;
    QString WhyNot() override;
    void Say(const QString& english) override;
    // The engine chosen, empty before the first use or when there is none.
    QString Engine() const;

private:
    void Start();
    bool started_ = false;
    QTextToSpeech* speech_ = nullptr;
    QString why_not_;
};

// The program's speaker; SetSpeaker replaces it (null: the real one again).
Speaker& TheSpeaker();
void SetSpeaker(std::unique_ptr<Speaker> speaker);

// «Произнести» for one view: what it would speak now and the reason when it
// cannot. The headwords are gathered from the word table on first use.
class Pronouncer {
public:
    explicit Pronouncer(const dictionary::WordTable& words) : words_(words) {}

    // The text of the view to speak, or nothing (with why set to the reason).
    std::optional<QString> TextOf(const RichTextViewWidget& view, QString* why = nullptr);
    // Speaks what TextOf gives; returns the reason when nothing was spoken
    // (empty when it spoke).
    QString Pronounce(const RichTextViewWidget& view);
    // Adds the item «Произнести» (Ctrl+P) to a view's context menu, enabled
    // when there is something to speak and a speaker, otherwise disabled with
    // the reason as its tooltip.
    QAction* AddMenuItem(QMenu& menu, const RichTextViewWidget& view);

private:
    const dictionary::WordTable& words_;
    std::unique_ptr<dictionary::HeadwordIndex> headwords_;
};

// The reason given when the caret or the selection holds no English text.
QString NothingEnglishToSay();

}  // namespace app
