#!/usr/bin/env python3
"""Writes the stand-in engine's stub classes from the WebView2 SDK's WebView2.h.

For each interface named on the command line, Stub_<name> overrides every method of the interface and
of its bases (IUnknown's aside) with one that journals the call and answers E_NOTIMPL; the stand-in's
objects derive from these and implement what the engine does. Each stub also lists its interface chain
(IUnknown first, the named interface last) for QueryInterface. interface_name() names every interface of
the header by its IID, so that the journal says what was asked for.

Usage: make_stubs.py <WebView2.h> <output header> <interface>...
"""
import re
import sys

header_path, out_path, *wanted = sys.argv[1:]
text = open(header_path, encoding="utf-8", errors="replace").read()

# The C++ declarations: MIDL_INTERFACE("uuid") Name : public Base { public: methods };
declaration = re.compile(
    r'MIDL_INTERFACE\("([-0-9a-fA-F]+)"\)\s+(\w+)\s*:\s*public\s+(\w+)\s*\{\s*public:(.*?)\n\s*\};', re.S)
method = re.compile(r"virtual\s+(?:/\*.*?\*/\s*)?HRESULT\s+STDMETHODCALLTYPE\s+(\w+)\(\s*(.*?)\)\s*=\s*0;", re.S)
comment = re.compile(r"/\*.*?\*/", re.S)

interfaces = {}
for uuid, name, base, body in declaration.findall(text):
    methods = []
    for method_name, params in method.findall(body):
        params = " ".join(comment.sub("", params).split())
        params = "" if params == "void" else params
        methods.append((method_name, params))
    interfaces[name] = (base, methods)


def chain(name):
    names = []
    while name in interfaces:
        names.append(name)
        name = interfaces[name][0]
    return list(reversed(names))


out = ["// Generated from the WebView2 SDK's WebView2.h by tests/wine/stand_in/make_stubs.py.",
       "#pragma once", "", "#include <webview2_sdk.h>", "", "namespace stand_in {", "",
       "inline const char* interface_name(REFIID iid) {",
       '  if (IsEqualIID(iid, __uuidof(IUnknown))) return "IUnknown";']
for name in interfaces:
    out.append(f'  if (IsEqualIID(iid, __uuidof({name}))) return "{name}";')
out += ['  return "unknown interface";', "}", ""]

for name in wanted:
    if name not in interfaces:
        sys.exit(f"{name} is not an interface of {header_path}")
    names = chain(name)
    out += [f"class Stub_{name} : public {name} {{", " public:",
            f"  static constexpr const char* kInterface = \"{name}\";",
            "  // IUnknown, then each interface from the oldest to this one.",
            "  static const IID* chain(int index) {",
            "    static const IID* const ids[] = {&__uuidof(IUnknown), " +
            ", ".join(f"&__uuidof({n})" for n in names) + "};",
            f"    return index < {len(names) + 1} ? ids[index] : nullptr;", "  }", ""]
    for interface in names:
        for method_name, params in interfaces[interface][1]:
            marked = ", ".join("[[maybe_unused]] " + p.strip() for p in params.split(",")) if params else ""
            out.append(f"  HRESULT STDMETHODCALLTYPE {method_name}({marked}) override {{")
            out.append(f'    return unimplemented("{method_name}");')
            out.append("  }")
    out += ["", " protected:", "  // Journals the call of a method that the stand-in does not implement.",
            "  virtual HRESULT unimplemented(const char* method) = 0;", "};", ""]

out += ["}  // namespace stand_in", ""]
open(out_path, "w", encoding="utf-8").write("\n".join(out))
