// placeholder until the device window exists
