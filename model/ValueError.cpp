#include "ValueError.h"

ValueError::ValueError(QString description)
    : m_description(std::move(description)), m_what(m_description.toUtf8())
{}
