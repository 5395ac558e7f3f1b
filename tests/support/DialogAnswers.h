#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QObject>
#include <functional>

namespace tervano::test {

// Answers the modal dialogs that the code under test opens and runs itself: each dialog of a
// class given to onShow is handed to its answer as it shows (before its own event loop runs),
// as long as this object lives. It watches the whole application.
class DialogAnswers final : public QObject {
public:
    DialogAnswers() { QCoreApplication::instance()->installEventFilter(this); }

    // An empty answer stops answering dialogs of that class.
    template <typename Dialog> void onShow(std::function<void(Dialog&)> answer) {
        if (!answer) {
            answers_.remove(&Dialog::staticMetaObject);
            return;
        }
        answers_.insert(&Dialog::staticMetaObject, [answer = std::move(answer)](QObject& shown) {
            answer(static_cast<Dialog&>(shown));
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            // A copy: the answer may replace itself.
            const std::function<void(QObject&)> answer = answers_.value(watched->metaObject());
            if (answer) {
                answer(*watched);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QHash<const QMetaObject*, std::function<void(QObject&)>> answers_;
};

} // namespace tervano::test
