// placeholder until the automation object exists
