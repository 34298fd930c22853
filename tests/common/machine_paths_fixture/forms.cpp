// Paths the machine-folder check must name, one of each form it reads, and beside them paths it
// must let pass. Never compiled.
#include <string>

std::string Named(const std::string& dir)
{
    std::string script = R"(cp "$1" /tmp/x && echo /home/dev/raw-string)";
    std::string page = "file:///home/dev/file-url";
    std::string words = "-in /home/dev/after-a-space";
    std::string option = "out=/home/dev/after-equals";
    std::string whole = "/home/dev/whole-string";
    std::string listed = "/data/x:/srv/dev/after-a-colon";
    return script + page + words + option + whole + listed + dir;
}

std::string Passed(const std::string& dir)
{
    std::string made_up = "/data/libs/made-up-root";
    std::string example = "/home/me/libs/example-user";
    std::string built = dir + "/home/dev/built-on-a-folder";
    std::string shell = "#! /bin/sh\n";
    std::string scratch = "/tmp/scratch-folder";
    std::string relative = "$HOME/home/dev/under-a-variable";
    return made_up + example + built + shell + scratch + relative;
}
