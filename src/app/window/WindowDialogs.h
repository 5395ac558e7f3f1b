#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace tervano {

// The dialogs the window asks: messages, a question, folder and file pickers. The program
// uses Qt's own dialogs; tests put a recording answer in their place.
class WindowDialogs {
public:
    virtual ~WindowDialogs() = default;

    virtual void information(QWidget* parent, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& text) = 0;
    virtual bool question(QWidget* parent, const QString& text) = 0;
    // The chosen folder, or empty when the user cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& caption,
                                 const QString& startFolder) = 0;
    // The chosen file, or empty when the user cancelled. filter in Qt's form.
    virtual QString chooseOpenFile(QWidget* parent, const QString& caption,
                                   const QString& startFolder, const QString& filter,
                                   const QString& defaultSuffix) = 0;
    // The chosen files (one at most unless several), or nothing when the user cancelled.
    // filter in Qt's form; selectedFilter, one of its entries, is the one offered first.
    virtual QStringList chooseOpenFiles(QWidget* parent, const QString& caption,
                                        const QString& startFolder, const QString& filter,
                                        const QString& selectedFilter, bool several) = 0;
    // Opens a file with the desktop's program for it.
    virtual void openDocument(const QString& path) = 0;
    // The file to write, or empty when the user cancelled.
    virtual QString chooseSaveFile(QWidget* parent, const QString& caption,
                                   const QString& startFolder, const QString& filter,
                                   const QString& defaultSuffix) = 0;
};

// The owner of a message box meant for parent: the modal dialog open on top, if any, so that
// the box opens above it.
QWidget* messageParent(QWidget* parent);

// Qt's message boxes and file dialogs.
class QtWindowDialogs final : public WindowDialogs {
public:
    void information(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    bool question(QWidget* parent, const QString& text) override;
    QString chooseFolder(QWidget* parent, const QString& caption,
                         const QString& startFolder) override;
    QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& startFolder,
                           const QString& filter, const QString& defaultSuffix) override;
    QStringList chooseOpenFiles(QWidget* parent, const QString& caption, const QString& startFolder,
                                const QString& filter, const QString& selectedFilter,
                                bool several) override;
    void openDocument(const QString& path) override;
    QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& startFolder,
                           const QString& filter, const QString& defaultSuffix) override;
};

} // namespace tervano
