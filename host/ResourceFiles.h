#pragma once

// Whether the resource catalog of the LonWorks folder knows the plug-in's device resource set
// (ResourceTable). A successful check holds for the rest of the process; a failed one is repeated on
// the next call.
class ResourceFiles
{
public:
    // Reads "LonWorks Path", opens the catalog of its Types folder read-only, finds the type file of
    // every ResourceTable entry and closes the catalog. Errors raised on the way show the
    // Abort/Retry/Ignore box with the application title; Abort ends with false.
    static bool ResourceFilesPresent();

    // The process-wide result of the last check (false until one succeeded).
    static bool cached();
    // Forgets a successful check (tests).
    static void resetCache();
};
