// One window per user session and display. The first start listens on a
// local socket in the user's runtime folder; a later start connects, hands
// over its word (one line of UTF-8, empty for none) and, once the window has
// answered, ends with status 0. A socket left by a run that crashed answers
// no one: the next start removes it and listens in its place. Deciding who
// is first happens under a lock file, so that two starts at the same moment
// do not both listen. Where the system tells (Linux), a peer of another user
// is refused both ways.
//
// Wire format: the client writes the word as UTF-8 ending in "\n" (at most
// kLongestMessage bytes with it); the server answers "ok\n" once it has
// taken the word, and closes.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <memory>

class QLockFile;

namespace app {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int kLongestMessage = 4096;
    static constexpr int kAnswerMilliseconds = 20000;  // the running window may be busy loading a page

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Outcome {
        kFirst,       // no window runs: this process listens (or, where it cannot, runs alone)
        kHandedOver,  // a running window took the word: this process ends
        kNoAnswer,    // a window runs but did not answer in time
    };
    // Hands word to a running window, or becomes the one window.
    Outcome Start(const QString& word);

    // The socket's path: <runtime folder>/dictionary-<display>.socket.
    static QString SocketPath();
    bool Listening() const { return server_ && server_->isListening(); }
    // Why this process runs alone (empty when it listens or handed over).
    const QString& Problem() const { return problem_; }

signals:
    // A word from a later start (empty: only to the front).
    void WordArrived(const QString& word);

private:
    Outcome HandOver(const QString& word, bool* refused);
    bool Listen();
    void Serve();

    std::unique_ptr<QLocalServer> server_;
    QString problem_;
};

// Whether the peer of a connected local socket runs as this process's user.
// True where the system does not say.
bool PeerIsSameUser(qintptr socket_descriptor);

}  // namespace app
