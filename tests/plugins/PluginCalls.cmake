# The XPLM calls each plug-in imports, for the checks of the Windows files' import tables.
set(POSE_HALVEX_CALLS XPLMFindDataRef XPLMRegisterHotKey XPLMUnregisterHotKey XPLMSetDatavi)
set(POSE_CORVIAL_CALLS XPLMFindDataRef XPLMRegisterHotKey XPLMUnregisterHotKey
    XPLMRegisterFlightLoopCallback XPLMUnregisterFlightLoopCallback XPLMSetDataf XPLMSetDatad
    XPLMWorldToLocal)
