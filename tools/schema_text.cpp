// Writes the schema files as the database is built from them: every
// subsystem's schema.sql with its templates expanded, and the list of them the
// program compiles in (shipped_schema_files()).
//
// A schema file may define a piece of SQL once and use it wherever it stands
// again (the triggers that keep a table, the same on two tables):
//
//   -- template NAME(P1, P2)
//   ...text, with {P1} and {P2} where the arguments go...
//   -- end template
//
// and uses it as {{NAME|argument 1|argument 2}}, inline or on a line of its
// own. An argument is the text between the bars as it stands (blanks and
// all; no bar, no braces); one left out at the end is empty. A last parameter
// written P... takes every argument from there on: the text stands once for
// each of them, one after the other on lines of their own (the indexes of a
// table, one a column: -- template indexes(T, C...)). A template's text may use other templates,
// also by a name made of its parameters ({{{P1}_part}}). The definitions of
// every file are known to every file; they are left out of the written text.
//
//   korvel_schema_text SOURCE_ROOT OUTPUT_DIR LIST_FILE FILE.sql...
//
// Each FILE.sql is written below OUTPUT_DIR at its path below SOURCE_ROOT;
// LIST_FILE receives the entries of the compiled-in list. A file is written
// only when its text changes.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Template {
    std::vector<std::string> parameters;
    std::string text;
    std::string where;  // file:line of the definition
};

using Templates = std::map<std::string, Template>;

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_if_changed(const fs::path& path, const std::string& text)
{
    std::error_code ignored;
    if (fs::exists(path, ignored) && read_file(path) == text)
        return;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type from = 0;
    for (;;) {
        const auto at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

const std::string kDefine = "-- template ";
const std::string kRepeated = "...";
const std::string kEnd = "-- end template";

// The file's text without its template definitions, which go into templates.
std::string take_definitions(const std::string& text, const std::string& file, Templates& templates)
{
    std::string rest;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    Template* open = nullptr;
    bool first_line = true;
    while (std::getline(lines, line)) {
        ++number;
        const std::string where = file + ":" + std::to_string(number);
        if (open) {
            if (line == kEnd) {
                open = nullptr;
                continue;
            }
            if (!first_line)
                open->text += '\n';
            open->text += line;
            first_line = false;
            continue;
        }
        if (line.rfind(kDefine, 0) == 0) {
            const std::string head = line.substr(kDefine.size());
            const auto paren = head.find('(');
            const auto close = head.rfind(')');
            if (paren == std::string::npos || close == std::string::npos || close < paren
                || !trimmed(head.substr(close + 1)).empty())
                throw std::runtime_error(where + ": a template is defined as -- template NAME(P1, P2)");
            const std::string name = trimmed(head.substr(0, paren));
            if (templates.count(name))
                throw std::runtime_error(where + ": template " + name + " is defined already at "
                                         + templates[name].where);
            Template& t = templates[name];
            t.where = where;
            const std::string list = trimmed(head.substr(paren + 1, close - paren - 1));
            if (!list.empty())
                for (const std::string& p : split(list, ','))
                    t.parameters.push_back(trimmed(p));
            open = &t;
            first_line = true;
            continue;
        }
        if (line == kEnd)
            throw std::runtime_error(where + ": -- end template without a template");
        rest += line;
        if (!lines.eof())
            rest += '\n';
    }
    if (open)
        throw std::runtime_error(file + ": template defined at " + open->where + " has no " + kEnd);
    return rest;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The text with every use of a template replaced by the template's text.
std::string expand(const std::string& text, const Templates& templates, const std::string& file, int depth = 0)
{
    if (depth > 16)
        throw std::runtime_error(file + ": templates use each other without end");
    std::string out;
    std::string::size_type from = 0;
    for (;;) {
        const auto open = text.find("{{", from);
        if (open == std::string::npos) {
            out += text.substr(from);
            return out;
        }
        const auto close = text.find("}}", open);
        if (close == std::string::npos)
            throw std::runtime_error(file + ": a template use {{... has no }}");
        out += text.substr(from, open - from);
        const std::vector<std::string> parts = split(text.substr(open + 2, close - open - 2), '|');
        const std::string name = trimmed(parts[0]);
        const auto found = templates.find(name);
        if (found == templates.end())
            throw std::runtime_error(file + ": no template " + name);
        const Template& t = found->second;
        const bool repeats = !t.parameters.empty() && t.parameters.back().ends_with(kRepeated);
        if (parts.size() - 1 > t.parameters.size() && !repeats)
            throw std::runtime_error(file + ": template " + name + " (" + t.where + ") takes "
                                     + std::to_string(t.parameters.size()) + " arguments, given "
                                     + std::to_string(parts.size() - 1));
        const auto with_arguments = [&](std::size_t last_argument) {
            std::string body = t.text;
            for (std::size_t i = 0; i < t.parameters.size(); ++i) {
                std::string parameter = t.parameters[i];
                const std::size_t argument = i + 1 == t.parameters.size() && repeats ? last_argument : i + 1;
                if (i + 1 == t.parameters.size() && repeats)
                    parameter.resize(parameter.size() - kRepeated.size());
                body = replaced(body, "{" + parameter + "}", argument < parts.size() ? parts[argument] : std::string());
            }
            return expand(body, templates, file, depth + 1);
        };
        if (!repeats)
            out += with_arguments(0);
        else
            for (std::size_t a = t.parameters.size(); a < parts.size(); ++a)
                out += (a > t.parameters.size() ? "\n" : "") + with_arguments(a);
        from = close + 2;
    }
}

// A C++ raw string's delimiter that the text does not hold.
const std::string kDelimiter = "korvel_schema";

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SOURCE_ROOT OUTPUT_DIR LIST_FILE FILE.sql...\n", argv[0]);
        return 2;
    }
    try {
        const fs::path root = argv[1];
        const fs::path output = argv[2];
        Templates templates;
        std::vector<std::pair<std::string, std::string>> files;  // path below root, text without definitions
        for (int i = 4; i < argc; ++i) {
            const fs::path path = argv[i];
            const std::string name = fs::relative(path, root).generic_string();
            files.emplace_back(name, take_definitions(read_file(path), name, templates));
        }
        std::string list;
        for (const auto& [name, text] : files) {
            const std::string sql = expand(text, templates, name);
            if (sql.find(")" + kDelimiter + "\"") != std::string::npos)
                throw std::runtime_error(name + ": the text holds the end of the raw string it is compiled in");
            write_if_changed(output / name, sql);
            list += "        {\"" + name + "\", R\"" + kDelimiter + "(" + sql + ")" + kDelimiter + "\"},\n";
        }
        write_if_changed(argv[3], list);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
