#pragma once
// The band behind the Preferences window's page buttons: a partly transparent white strip (the
// window's background shows through) with a grey line along its bottom.

#include <QWidget>

class PrefBackground : public QWidget {
    Q_OBJECT
public:
    explicit PrefBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
