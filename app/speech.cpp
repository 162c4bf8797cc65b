/*
 * Turns the English text found in a view into speech, or into a Russian sentence saying why
 * nothing can be spoken. A menu item or key press asks Pronouncer for the text, taken from the
 * selection or caret position, and then goes to the one speaker held in a shared slot. That
 * speaker looks for a working engine the first time it is asked for its reason or told to speak.
 * An empty reason string means success throughout, so callers test the string rather than a
 * separate flag.
 */
#include "app/speech.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLocale>
#include <QMenu>
#include <QTextToSpeech>
#include <QVoice>

#include "app/rich_text_view.h"

namespace app {

namespace {

std::unique_ptr<Speaker>& SpeakerSlot() {
    static std::unique_ptr<Speaker> speaker;
    return speaker;
}

// The engine's failure in the words of the program, the engine's own text
// (English) after it.
QString EngineFailure(QTextToSpeech::ErrorReason reason, const QString& text) {
    QString what;
    switch (reason) {
        case QTextToSpeech::ErrorReason::Playback:
            what = QStringLiteral("нет вывода звука");
            break;
        case QTextToSpeech::ErrorReason::Initialization:
            what = QStringLiteral("речевой движок не запустился");
            break;
        case QTextToSpeech::ErrorReason::Configuration:
            what = QStringLiteral("речевой движок не настроен");
            break;
        default:
            what = QStringLiteral("ошибка речевого движка");
            break;
    }
    // The two-argument arg fills both places in one pass, so a "%1" inside the engine's own text
    // is left as it is.
    return text.isEmpty() ? QStringLiteral("Произношение недоступно: %1").arg(what)
                          : QStringLiteral("Произношение недоступно: %1 (%2)").arg(what, text);
}

}  // namespace

QString NothingEnglishToSay() {
    return QStringLiteral("Выделите английское слово или поставьте курсор в статью английского слова");
}

// The result has no duplicates: flite, mock, speechd comes out as speechd, flite, mock.
QStringList PreferredEngines(const QStringList& available) {
    QStringList engines;
    for (const QString& preferred : {QStringLiteral("speechd"), QStringLiteral("flite")})
        if (available.contains(preferred)) engines << preferred;
    for (const QString& engine : available)
        if (!engines.contains(engine)) engines << engine;
    return engines;
}

TextToSpeechSpeaker::TextToSpeechSpeaker(QObject* parent) : QObject(parent) {}

TextToSpeechSpeaker::~TextToSpeechSpeaker() = default;

// Runs its search once, even if that fails, because started_ is set first. Afterwards either
// speech_ is set and why_not_ is empty, or speech_ is null and why_not_ holds a reason.
void TextToSpeechSpeaker::Start() {
    if (started_) return;
    started_ = true;
    const QStringList engines = PreferredEngines(QTextToSpeech::availableEngines());
    if (engines.isEmpty()) {
        why_not_ = QStringLiteral("Произношение недоступно: в системе нет речевого движка (пакет qt6-speech-flite-plugin)");
        return;
    }
    // Stands if the engines start but none has an English voice. An engine in error overwrites it,
    // and that message remains even when a later engine merely lacks a voice.
    why_not_ = QStringLiteral("Произношение недоступно: нет английского голоса");
    for (const QString& engine : engines) {
        auto* speech = new QTextToSpeech(engine, this);
        if (speech->state() == QTextToSpeech::Error) {
            why_not_ = QStringLiteral("Произношение недоступно: речевой движок %1 не работает (%2)")
                           .arg(engine, speech->errorString());
            delete speech;
            continue;
        }
        // An English voice: the engine's English locale, the United States'
        // first where it has several.
        QList<QLocale> english;
        for (const QLocale& locale : speech->availableLocales())
            if (locale.language() == QLocale::English) english << locale;
        // Stable, so the engine's order survives within each group: en_GB, en_US, en_AU becomes
        // en_US, en_GB, en_AU.
        std::stable_partition(english.begin(), english.end(),
                              [](const QLocale& locale) { return locale.territory() == QLocale::UnitedStates; });
        bool voiced = false;
        for (const QLocale& locale : english) {
            // availableVoices answers for the current locale, so the locale must be set first; the
            // one that ends the loop stays set for speaking.
            speech->setLocale(locale);
            if (!speech->availableVoices().isEmpty()) {
                voiced = true;
                break;
            }
        }
        if (!voiced) {
            delete speech;
            continue;
        }
        speech_ = speech;
        why_not_.clear();
        // A failure while speaking (no sound server, for one) disables the
        // pronunciation from then on, with its reason; a text the engine
        // could not read does not.
        connect(speech_, &QTextToSpeech::errorOccurred, this,
                [this](QTextToSpeech::ErrorReason reason, const QString& text) {
                    if (reason != QTextToSpeech::ErrorReason::Input && why_not_.isEmpty()) why_not_ = EngineFailure(reason, text);
                });
        return;
    }
}

// Also polls the engine's state, which catches an error that did not arrive through the signal.
// Nothing clears a reason recorded after Start, so it lasts as long as this speaker.
QString TextToSpeechSpeaker::WhyNot() {
    Start();
    if (why_not_.isEmpty() && speech_ && speech_->state() == QTextToSpeech::Error &&
        speech_->errorReason() != QTextToSpeech::ErrorReason::Input)
        why_not_ = EngineFailure(speech_->errorReason(), speech_->errorString());
    return why_not_;
}

void TextToSpeechSpeaker::Say(const QString& english) {
    if (!WhyNot().isEmpty() || !speech_) return;
    speech_->stop();
    speech_->say(english);
}

QString TextToSpeechSpeaker::Engine() const { return speech_ ? speech_->engine() : QString(); }

// The reference is good only until the slot is replaced or emptied, so fetch it anew for each use.
Speaker& TheSpeaker() {
    std::unique_ptr<Speaker>& speaker = SpeakerSlot();
    if (!speaker) {
        speaker = std::make_unique<TextToSpeechSpeaker>();
        // The engine goes while the application is still there, not among
        // the static destructors after it.
        qAddPostRoutine([] { SpeakerSlot().reset(); });
    }
    return *speaker;
}

void SetSpeaker(std::unique_ptr<Speaker> speaker) { SpeakerSlot() = std::move(speaker); }

std::optional<QString> Pronouncer::TextOf(const RichTextViewWidget& view, QString* why) {
    if (!headwords_) headwords_ = std::make_unique<dictionary::HeadwordIndex>(words_);
    const std::optional<std::u16string> spoken =
        dictionary::TextToPronounce(view.Content().Units(), view.SelStart(), view.SelLength(), *headwords_);
    if (!spoken) {
        if (why) *why = NothingEnglishToSay();
        return std::nullopt;
    }
    return QString::fromStdU16String(*spoken);
}

QString Pronouncer::Pronounce(const RichTextViewWidget& view) {
    QString why;
    // The text comes first here, so no engine is loaded when there is nothing to say; AddMenuItem
    // asks the speaker first, and its reason wins.
    const std::optional<QString> text = TextOf(view, &why);
    if (!text) return why;
    Speaker& speaker = TheSpeaker();
    why = speaker.WhyNot();
    if (!why.isEmpty()) return why;
    speaker.Say(*text);
    return {};
}

QAction* Pronouncer::AddMenuItem(QMenu& menu, const RichTextViewWidget& view) {
    menu.setToolTipsVisible(true);
    QAction* action = menu.addAction(QStringLiteral("Произнести"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    QString why = TheSpeaker().WhyNot();
    std::optional<QString> text;
    if (why.isEmpty()) text = TextOf(view, &why);
    action->setEnabled(text.has_value());
    action->setToolTip(text ? QStringLiteral("Произнести «%1»").arg(text->left(60)) : why);
    if (text) {
        // The handler keeps its own full copy, since text ends with this call; the 60-character
        // cut affects only the tooltip.
        const QString spoken = *text;
        QObject::connect(action, &QAction::triggered, &menu, [spoken] { TheSpeaker().Say(spoken); });
    }
    return action;
}

}  // namespace app
