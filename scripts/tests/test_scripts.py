"""The checks of scripts/ on small trees and logs of their own: the layer check finds an
include, a link or an include folder that runs up an order in every form it can take (a link in
a tree that CMake configures), and the test command's report names the cases that passed only on
their second run."""
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(SCRIPTS))

import check_client_layers  # noqa: E402
import second_run_passes  # noqa: E402

LAYER_GRAPH = SCRIPTS.parent / "cmake" / "LayerGraph.cmake"


def make_tree(root, files):
    for path, text in files.items():
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_text(text, encoding="utf-8")


class LayerCheckTest(unittest.TestCase):
    HEADERS = {
        "client/login/login_reply.h": "",
        "client/base/service_state.h": "",
        "reader/app/frame.h": "",
        "reader/render/tone.h": "",
        "platform/win/shell.h": "",
        "swarmlet/swarmlet_interface.h": "",
        "swarmlet/swarmlet_ctrl.h": "",
        "service/http_server.h": "",
        "tests/support/run_until.h": "",
    }

    def test_includes(self):
        login = '"client/login/login_reply.h"'
        cases = [
            # (including file, text, refused)
            ("client/portal/a.cpp", f"#include {login}", True),
            ("client/portal/a.cpp", "#include <client/login/login_reply.h>", True),
            ("client/portal/a.cpp", '#include "../login/login_reply.h"', True),
            ("client/portal/a.cpp", '#  include "../base/service_state.h"', False),
            ("client/portal/a.cpp", '#include "../login/../base/service_state.h"', False),
            ("client/login/a.cpp", '#include "login_reply.h"', False),
            ("client/portal/tests/a_test.cpp", f"#include {login}", False),
            ("reader/render/a.cpp", "#include <reader/app/frame.h>", True),
            ("reader/render/a.cpp", '#include "reader/render/../app/frame.h"', True),
            ("reader/app/a.cpp", '#include "../render/tone.h"', False),
            ("common/a.cpp", '#include "platform/win/shell.h"', True),
            ("platform/win/a.cpp", '#include "client/base/service_state.h"', True),
            ("platform/win/a.cpp", '#include "platform/../client/base/service_state.h"', True),
            ("platform/win/a.cpp", '#include "../../client/base/service_state.h"', True),
            ("swarmlet/a.cpp", '#include "swarmlet/../client/base/service_state.h"', True),
            ("client/downloads/a.cpp", '#include "swarmlet/swarmlet_interface.h"', False),
            ("client/downloads/a.cpp", '#include "swarmlet/swarmlet_ctrl.h"', True),
            ("client/base/a.cpp", '#include "service/http_server.h"', True),
            ("client/base/a.cpp", '#include "tests/support/run_until.h"', True),
            ("service/a.cpp", '#include "client/base/service_state.h"', False),
            # Comments and continued lines, as the preprocessor reads them.
            ("client/portal/a.cpp", f"#include /* the reply */ {login}", True),
            ("client/portal/a.cpp", f"#include /* the\nreply */ {login}", True),
            ("client/portal/a.cpp", f"#include \\\n{login}", True),
            ("client/portal/a.cpp", f"#inc\\\nlude {login}", True),
            ("client/portal/a.cpp", f"// #include {login}", False),
            ("client/portal/a.cpp", f"/*\n#include {login}\n*/", False),
            ("client/portal/a.cpp", f'auto text = R"x(\n#include {login}\n)x";', False),
            # A macro names no file that the check can see.
            ("client/portal/a.cpp", f"#define REPLY {login}\n#include REPLY", True),
        ]
        for source, text, refused in cases:
            with self.subTest(source=source, text=text):
                with tempfile.TemporaryDirectory() as folder:
                    make_tree(pathlib.Path(folder), {**self.HEADERS, source: text + "\n"})
                    faults = check_client_layers.include_faults(pathlib.Path(folder))
                self.assertEqual(bool(faults), refused, faults)

    # Each case is a library of client/base (lowN) or another layer and what it links or
    # includes, in one tree that CMake configures once; the libraries that may not reach what
    # they do are refused, in whatever form the listfiles name it.
    LINK_CASES = [
        # (case, the lines of client/base/CMakeLists.txt, refused)
        ("plain", "target_link_libraries(low1 PUBLIC up1)", True),
        ("upper case", "TARGET_LINK_LIBRARIES(low2 PRIVATE up2)", True),
        ("blank before (", "target_link_libraries (low3 PRIVATE up3)", True),
        ("variable", "set(upper up4)\ntarget_link_libraries(low4 PRIVATE ${upper})", True),
        ("link only", "target_link_libraries(low5 PRIVATE $<LINK_ONLY:up5>)", True),
        ("passed on only",
         "set_property(TARGET low6 APPEND PROPERTY INTERFACE_LINK_LIBRARIES $<LINK_ONLY:up6>)",
         True),
        ("quoted", 'target_link_libraries(low7 PRIVATE "up7")', True),
        ("include folder above",
         "target_include_directories(low8 PUBLIC ${PROJECT_SOURCE_DIR}/client/login)", True),
        ("alias", "target_link_libraries(low9 PRIVATE up::nine)", True),
        ("interface library", "target_link_libraries(low10 INTERFACE up10)", True),
        ("test help", "target_link_libraries(low11 PRIVATE login_fixture)", True),
        ("configuration", "target_link_libraries(low12 PRIVATE $<$<CONFIG:Debug>:up12>)", True),
        ("include folder of every part",
         "target_include_directories(low13 PRIVATE ${PROJECT_SOURCE_DIR}/client)", True),
        ("source root", "target_include_directories(low14 PUBLIC ${PROJECT_SOURCE_DIR})", False),
        ("lower", "target_link_libraries(low15 PRIVATE low14)", False),
        ("test program", "add_executable(low16_test tests/t.cpp)\n"
         "target_link_libraries(low16_test PRIVATE up16 login_fixture)", False),
    ]

    def test_links_and_include_folders(self):
        base = ["add_library(low10 INTERFACE)"] + [
            f"add_library(low{n} STATIC a.cpp)" for n in range(1, 17) if n not in (10, 16)]
        upper = [f"add_library(up{n} STATIC b.cpp)" for n in range(1, 17)]
        files = {
            "CMakeLists.txt": "cmake_minimum_required(VERSION 3.25)\nproject(layers CXX)\n"
                              "foreach(d client/base client/login platform/win swarmlet)\n"
                              "  add_subdirectory(${d})\nendforeach()\n"
                              f"include({LAYER_GRAPH})\n",
            "client/base/CMakeLists.txt": "\n".join(
                base + [line for _, line, _ in self.LINK_CASES]) + "\n",
            "client/base/a.cpp": "",
            "client/base/tests/t.cpp": "",
            "client/login/CMakeLists.txt": "\n".join(upper) + "\n"
            "add_library(up::nine ALIAS up9)\n"
            "add_library(login_fixture STATIC tests/fixture.cpp)\n"
            "target_link_libraries(up1 PRIVATE low14)\n",
            "client/login/b.cpp": "",
            "client/login/tests/fixture.cpp": "",
            # Beside each other and below: a deliverable links no other's library.
            "platform/win/CMakeLists.txt": "add_library(win STATIC w.cpp)\n"
                                           "target_link_libraries(win PRIVATE low14)\n",
            "platform/win/w.cpp": '#include "platform/../client/login/b.h"\n',
            "swarmlet/CMakeLists.txt": "add_library(swarm STATIC s.cpp)\n"
                                       "target_link_libraries(swarm PRIVATE win up2)\n",
            "swarmlet/s.cpp": "",
            "client/login/b.h": "",
        }
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder) / "source"
            make_tree(root, files)
            build = pathlib.Path(folder) / "build"
            subprocess.run(["cmake", "-S", str(root), "-B", str(build), "-G", "Ninja",
                            "-DCMAKE_BUILD_TYPE=Debug"], check=True, capture_output=True)
            run = subprocess.run([sys.executable, str(SCRIPTS / "check_client_layers.py"),
                                  str(build)], capture_output=True, text=True)
        faults = run.stderr.splitlines()
        self.assertNotEqual(run.returncode, 0)
        refused = {re.match(r"\S+: (\S+) ", fault).group(1) for fault in faults
                   if " includes the folder " in fault or " links " in fault}
        expected = {f"low{n}" for n, (_, _, no) in enumerate(self.LINK_CASES, 1) if no}
        self.assertEqual(refused, expected | {"win", "swarm"}, faults)
        self.assertIn("platform/win/w.cpp: includes platform/../client/login/b.h: reaches "
                      "client/, a layer above platform/", faults)

    def test_folder_outside_the_order(self):
        with tempfile.TemporaryDirectory() as folder:
            make_tree(pathlib.Path(folder), {"client/extra/a.cpp": "", "reader/app/a.cpp": ""})
            self.assertEqual(check_client_layers.folder_faults(pathlib.Path(folder)),
                             ["client/extra: not in the order of scripts/check_client_layers.py"])


class SecondRunPassesTest(unittest.TestCase):
    def test_names_the_cases_that_failed_before_they_passed(self):
        log = [
            "  1/5 Test  #1: a.One ......................   Passed    0.10 sec",
            "  2/5 Test  #2: a.Two ......................***Failed    0.20 sec",
            "  3/5 Test  #3: b.Three ....................***Exception: SegFault  0.20 sec",
            "  3/5 Test  #3: b.Three ....................***Failed    0.20 sec",
            "  4/5 Test  #2: a.Two ......................   Passed    0.30 sec",
            "  5/5 Test  #5: c.Four ..........Subprocess aborted***Exception:   0.30 sec",
            "  5/5 Test  #5: c.Four ..........   Passed    0.30 sec",
            "  6/6 Test  #6: d.Five .....................***Timeout  60.00 sec",
            "  6/6 Test  #6: d.Five .....................   Passed    0.30 sec",
        ]
        self.assertEqual(second_run_passes.second_run_passes(log), ["a.Two", "c.Four", "d.Five"])
        self.assertEqual(second_run_passes.second_run_passes(log[:1]), [])


if __name__ == "__main__":
    unittest.main()
