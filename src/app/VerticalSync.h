#pragma once

class ConfigVariableStore;

// Whether presentation waits for vertical sync: only in demo mode (a missing "DemoMode" counts as
// demo mode). Measured runs present as fast as they can.
bool presentWithVerticalSync(const ConfigVariableStore& store);
