#pragma once
// A disclosure triangle: a small toggle that points right when closed and down when open. Its
// Action is raised when the user clicks it and also when code sets its value to the other
// state; setting the value it already has raises nothing.

#include <QToolButton>

class DisclosureTriangle : public QToolButton {
    Q_OBJECT
public:
    explicit DisclosureTriangle(QWidget* parent = nullptr);

    bool value() const { return value_; }
    void setValue(bool open);

signals:
    void Action();

private:
    bool value_ = true;
};
