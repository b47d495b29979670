#pragma once

#include "DeviceWindowControls.h"
#include "DeviceWindowState.h"

#include <QObject>

class ApplyCancel;
class BitFieldBinding;
class QLineEdit;

// Binds the raw fields to the edit fields txtMyNVCP(0..48) through the field table: raw CP changes fill
// their fields (or bit controls) before the window goes live, raw NVI changes always fill fields 7, 10
// and 39, and edits of the live window write the raw CP field and mark it pending.
class FieldBinding : public QObject
{
    Q_OBJECT
public:
    FieldBinding(const DeviceWindowControls &controls, DeviceWindowState &state, BitFieldBinding &bits,
                 ApplyCancel &pending, QObject *parent = nullptr);

    // The change handlers, also callable directly.
    void txtCp_Change(int position);
    // Shows the raw text of data point `index` (NvCpTable) in its edit field or bit controls, whatever
    // WindowLive says and whether or not the raw text changed; nothing is written back or marked.
    // Cancel and apply's take-over use it: setting a raw field to the text it already holds raises no
    // change, yet the field may show something else (a typed flow that rounds to the same l/s).
    void refreshFromRaw(int index);
    void txtNvi_Change(int position);
    void txtMyNVCP_Change(int field);

protected:
    // Focus entering an edit field selects its whole text.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DeviceWindowControls m_controls;
    DeviceWindowState &m_state;
    BitFieldBinding &m_bits;
    ApplyCancel &m_pending;
};
