#pragma once

#include "PromptService.h"

#include <cstdio>

// The service of runs without a display (the registration switches on a headless machine): each box
// is written as one line "<title>: <text>" to the stream and answered without a user: Ok, the default
// button when there is one, else No or Abort, the answers that change nothing. File dialogs are
// cancelled.
class ConsolePrompts : public PromptService
{
public:
    explicit ConsolePrompts(FILE *stream = stdout) : m_stream(stream) {}

    PromptAnswer ask(const PromptRequest &request) override;
    QString chooseFile(const FileRequest &request) override;

    // The line written for a box: line breaks (CR, LF or both) become " / ".
    static QString line(const PromptRequest &request);

private:
    FILE *m_stream;
};
