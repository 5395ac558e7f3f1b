#pragma once

#include <QLockFile>
#include <QString>
#include <functional>

namespace tervano {

// One posting run at a time per link folder, across processes: a lock file in the link folder
// that a second program finds held. A lock left by a program that died is stale and taken
// over (the lock file names the process that holds it). Within the program the lock may be
// taken again while held: the silent run holds it around the posting run, which takes it too.
class LinkFolderLock {
public:
    explicit LinkFolderLock(const QString& linkFolder);
    LinkFolderLock(const LinkFolderLock&) = delete;
    LinkFolderLock& operator=(const LinkFolderLock&) = delete;

    // False, at once, when another process holds the lock.
    bool tryAcquire();
    void release();
    bool held() const { return depth_ > 0; }
    // Called each time the last hold of this program ends: what the program opened for the
    // holds (the staging database) is let go, so that another program of the link can run.
    void setOnReleased(std::function<void()> handler) { onReleased_ = std::move(handler); }

    // Which program holds the lock, in words ("tervanomyob, process 4711 on host ws-3"), as its
    // lock file names it; empty when the file names none.
    QString holderText() const;
    // What a run refused for the lock is told: "Another posting run is in progress", which
    // program holds the link folder and what to do.
    QString refusalText() const;

    static QString filePath(const QString& linkFolder);

private:
    QString linkFolder_;
    QLockFile file_;
    int depth_ = 0;
    bool ownsFile_ = false;
    std::function<void()> onReleased_;
};

// Holds the lock for a scope when it could be taken.
class LinkFolderLockHold {
public:
    explicit LinkFolderLockHold(LinkFolderLock& lock) : lock_(lock), held_(lock.tryAcquire()) {}
    ~LinkFolderLockHold() {
        if (held_) {
            lock_.release();
        }
    }
    LinkFolderLockHold(const LinkFolderLockHold&) = delete;
    LinkFolderLockHold& operator=(const LinkFolderLockHold&) = delete;

    bool held() const { return held_; }

private:
    LinkFolderLock& lock_;
    bool held_;
};

// The text a refused run shows or logs.
inline const QString kAnotherRunInProgress = QStringLiteral("Another posting run is in progress");

} // namespace tervano
