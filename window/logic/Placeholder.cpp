// placeholder until the window logic exists
