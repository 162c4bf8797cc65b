#include "app/single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#if defined(__linux__)
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace app {

namespace {

// The display names the session: ":0", "wayland-0"; kept to file-name characters.
QString SessionName() {
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty()) display = qEnvironmentVariable("DISPLAY");
    QString name;
    for (const QChar c : display)
        name += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('.') || c == QLatin1Char('-') ? c : QLatin1Char('_');
    return name.isEmpty() ? QStringLiteral("default") : name.left(64);
}

QString RuntimeFolder() {
    // Qt checks that the folder is the user's own and closed to others, and
    // makes a private one where XDG_RUNTIME_DIR is missing.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

}  // namespace

bool PeerIsSameUser(qintptr socket_descriptor) {
#if defined(__linux__)
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(socket_descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == getuid();
#else
    (void)socket_descriptor;
    return true;
#endif
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::SocketPath() {
    // Found once: Qt warns on every look-up where XDG_RUNTIME_DIR is not set.
    static const QString path = [] {
        const QString folder = RuntimeFolder();
        return folder.isEmpty() ? QString() : folder + QStringLiteral("/dictionary-") + SessionName() + QStringLiteral(".socket");
    }();
    return path;
}

SingleInstance::Outcome SingleInstance::Start(const QString& word) {
    const QString path = SocketPath();
    if (path.isEmpty()) {
        problem_ = QStringLiteral("no runtime folder");
        return Outcome::kFirst;
    }
    QDir().mkpath(QFileInfo(path).path());
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    // Another start deciding at this moment: wait for it, then hand over to it.
    if (!lock.tryLock(10000)) {
        problem_ = QStringLiteral("cannot lock %1").arg(path + QStringLiteral(".lock"));
        return Outcome::kFirst;
    }
    bool refused = false;
    const Outcome outcome = HandOver(word, &refused);
    if (outcome != Outcome::kFirst) return outcome;
    if (refused) {
        problem_ = QStringLiteral("the socket %1 belongs to another user").arg(path);
        return Outcome::kFirst;
    }
    Listen();
    return Outcome::kFirst;
}

SingleInstance::Outcome SingleInstance::HandOver(const QString& word, bool* refused) {
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(2000)) return Outcome::kFirst;  // nobody listens: a stale socket or none
    if (!PeerIsSameUser(socket.socketDescriptor())) {
        *refused = true;
        return Outcome::kFirst;
    }
    QByteArray message = word.toUtf8().left(kLongestMessage - 1);
    message.replace('\n', ' ');
    message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(kAnswerMilliseconds)) return Outcome::kNoAnswer;
    QByteArray answer;
    QElapsedTimer waited;
    waited.start();
    while (!answer.contains('\n') && waited.elapsed() < kAnswerMilliseconds) {
        if (!socket.waitForReadyRead(static_cast<int>(kAnswerMilliseconds - waited.elapsed()))) break;
        answer += socket.read(16);
    }
    return answer.startsWith("ok\n") ? Outcome::kHandedOver : Outcome::kNoAnswer;
}

bool SingleInstance::Listen() {
    const QString path = SocketPath();
    server_ = std::make_unique<QLocalServer>();
    // The runtime folder is the user's alone (Qt sees to it), so the socket
    // needs no permissions of its own, which Qt would give it through a
    // temporary folder and a rename.
    if (!server_->listen(path)) {
        // What is there answered no one (HandOver found no listener): a run
        // that crashed left it.
        QLocalServer::removeServer(path);
        if (!server_->listen(path)) {
            problem_ = QStringLiteral("cannot listen on %1: %2").arg(path, server_->errorString());
            server_.reset();
            return false;
        }
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::Serve);
    return true;
}

void SingleInstance::Serve() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        // A client that says nothing is dropped after a while.
        QTimer::singleShot(kAnswerMilliseconds, socket, [socket] { socket->abort(); });
        auto* received = new QByteArray;
        connect(socket, &QObject::destroyed, this, [received] { delete received; });
        const auto take = [this, socket, received] {
            *received += socket->read(kLongestMessage + 1 - received->size());
            const qsizetype end = received->indexOf('\n');
            if (end < 0) {
                if (received->size() > kLongestMessage) socket->abort();  // no line: not our client
                return;
            }
            const QString word = QString::fromUtf8(received->left(end));
            socket->write("ok\n");
            socket->disconnectFromServer();
            // The look-up runs from the event loop, not inside the socket's
            // own signal, which it would outlive.
            QTimer::singleShot(0, this, [this, word] { emit WordArrived(word); });
        };
        connect(socket, &QLocalSocket::readyRead, this, take);
        if (socket->bytesAvailable() > 0) take();
    }
}

}  // namespace app
