#pragma once

#include "PromptService.h"

// The interactive service: Qt message boxes and file dialogs.
class MessageBoxPrompts : public PromptService
{
public:
    PromptAnswer ask(const PromptRequest &request) override;
    QString chooseFile(const FileRequest &request) override;
};
