// Reads or sets the data folder the program looks for at start-up, through the same registry access the
// program uses:  pelox_registry get | pelox_registry set <folder> | pelox_registry set-if-missing <folder>

#include "engine/platform/RegistryStandIn.h"

#include <iostream>

int main (int argc, char* argv[])
{
    const juce::String command = argc > 1 ? argv[1] : "";

    juce::String problem;

    if (command == "get" && argc == 2)
    {
        std::cout << readRegistryString ("Data Path", {}, problem) << std::endl;

        if (problem.isNotEmpty())
            std::cerr << problem << std::endl;

        return 0;
    }

    if ((command == "set" || command == "set-if-missing") && argc == 3)
    {
        const auto current = readRegistryString ("Data Path", {}, problem);

        if (problem.isNotEmpty())
            std::cerr << problem << std::endl;

        if (command == "set-if-missing" && current.isNotEmpty())
            return 0;

        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);

        if (! folder.isDirectory())
        {
            std::cerr << "not a folder: " << folder.getFullPathName() << std::endl;
            return 1;
        }

        return writeRegistryString ("Data Path", juce::File::addTrailingSeparator (folder.getFullPathName())) ? 0 : 1;
    }

    std::cerr << "usage: pelox_registry get | set <folder> | set-if-missing <folder>" << std::endl;
    return 2;
}
