#pragma once

#include <QCheckBox>

// A check box with a third, grey state that only code sets: it stands for "no value read yet". A user
// click never leads into the grey state; from grey or unchecked it checks, from checked it unchecks.
class GreyCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit GreyCheckBox(const QString &text, QWidget *parent = nullptr);

protected:
    void nextCheckState() override;
};
