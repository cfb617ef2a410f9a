# Run as: blender -b --factory-startup --python blender_bvh_check.py -- FILE.bvh EXPECTED.txt
# Imports the BVH with Blender's own importer and compares every joint's
# head, at the frames EXPECTED.txt names, with the positions written there
# ("<frame> <joint> <x> <y> <z>", the file's units, Y up as the BVH is).
# Exits 0 when all lie within the tolerance on the first line
# ("tolerance <t>"), 1 otherwise, 2 when the import fails.
import builtins
import sys

import bpy

args = sys.argv[sys.argv.index("--") + 1:]
bvh_path, expected_path = args[0], args[1]

# The importer opens the file with mode 'rU', which Python 3.11 refuses:
# its module gets an open that drops the U.
import io_anim_bvh.import_bvh as importer

_open = builtins.open


def open_without_u(file, mode="r", *rest, **named):
    return _open(file, mode.replace("U", ""), *rest, **named)


importer.open = open_without_u

try:
    bpy.ops.import_anim.bvh(filepath=bvh_path, global_scale=1.0, axis_forward="-Z", axis_up="Y",
                            use_fps_scale=False, update_scene_fps=False, update_scene_duration=True,
                            rotate_mode="NATIVE", frame_start=1)
except Exception as e:  # the import itself failed
    print("import failed:", e)
    sys.exit(2)

armature = next((o for o in bpy.context.scene.objects if o.type == "ARMATURE"), None)
if armature is None:
    print("no armature imported")
    sys.exit(2)

lines = open(expected_path).read().split("\n")
tolerance = float(lines[0].split()[1])
worst = 0.0
compared = 0
for line in lines[1:]:
    if not line.strip():
        continue
    frame, joint, x, y, z = line.split()
    bpy.context.scene.frame_set(int(frame))
    bone = armature.pose.bones.get(joint)
    if bone is None:
        print("no bone", joint)
        sys.exit(1)
    head = armature.matrix_world @ bone.head
    # Blender is Z up: the importer turned the file's (x, y, z) into (x, -z, y).
    want = (float(x), -float(z), float(y))
    worst = max(worst, max(abs(head[i] - want[i]) for i in range(3)))
    compared += 1
print("compared", compared, "worst", worst)
sys.exit(0 if compared > 0 and worst <= tolerance else 1)
