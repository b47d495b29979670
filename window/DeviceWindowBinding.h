#pragma once

#include "DeviceWindowControls.h"
#include "DeviceWindowState.h"

#include <QObject>

class ApplyCancel;
class ResourceSet;
class BitFieldBinding;
class FieldBinding;
class LiveStatusView;
class ValueAgeView;

// The behaviour of the device window's pages: it binds the ten pages to the raw fields and the value
// logic (field mapping, bit-field settings, pending marks with apply and cancel, live status), and
// handles the page switch, the Apply and Cancel buttons, the window timer and the flow unit labels.
// The window creates one and keeps only its frame.
class DeviceWindowBinding : public QObject
{
    Q_OBJECT
public:
    DeviceWindowBinding(const DeviceWindowControls &controls, DeviceWindowState &state,
                        NvCpTable &table = theNvCpTable(), QObject *parent = nullptr);
    ~DeviceWindowBinding() override;

    // The steps of the window's load that concern the pages: page 0 selected, the mode lists and DI
    // option captions, the page captions, automatic calculation grey, the flow unit labels.
    void loadPages();
    // Sets every flow unit label to the unit text of the flow unit.
    void ChangeUnits();
    // Gives every field its tooltip: caption, data point, unit and the allowed range of its type as the
    // device's resource set defines it (nullptr: the standard types alone; the others show no range).
    void showFieldTips(const ResourceSet *deviceTypes);

    // The user selected another page: with pending edits the page they were made on comes back while
    // the question whether to apply them is asked (Yes applies, No cancels), then the chosen page is
    // shown; the "Control" page refreshes the recommended limits.
    void SSTab1_Click();
    // Refreshes the two recommended limit fields from "volume flow max :" and the control tolerance.
    void RecommendLimits();
    void cmdApply_Click();
    void cmdCancel_Click();

    // Nothing of a device is shown any more: the pending edits are dropped, every raw field holds its
    // name again and every edit field, label, lamp and control is as after loading. Nothing is written
    // to a device. Run when the window moves to another device, before anything of that one is read.
    void showNoDeviceValues();

    ApplyCancel &applyCancel() const { return *m_applyCancel; }
    BitFieldBinding &bitFields() const { return *m_bits; }
    FieldBinding &fields() const { return *m_fields; }
    LiveStatusView &liveStatus() const { return *m_live; }
    ValueAgeView &valueAges() const { return *m_ages; }

private:
    void showPageQuietly(int page);

    DeviceWindowControls m_controls;
    DeviceWindowState &m_state;
    NvCpTable &m_table;
    ApplyCancel *m_applyCancel;
    BitFieldBinding *m_bits;
    FieldBinding *m_fields;
    LiveStatusView *m_live;
    ValueAgeView *m_ages;
    int m_shownPage = 0; // the page shown before the current page change
};
