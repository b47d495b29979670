// placeholder until the tool logic exists
