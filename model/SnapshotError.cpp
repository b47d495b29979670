#include "SnapshotError.h"

SnapshotError::SnapshotError(QString description)
    : m_description(std::move(description)), m_what(m_description.toUtf8())
{}
