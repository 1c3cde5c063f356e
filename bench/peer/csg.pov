// The peer renderer's twin of bench/scenes/csg.sdl: a cube rounded by a sphere and hollowed by
// three cylinders, two lenses, a floor, the same camera and lights; one ray per pixel.
#version 3.7;
global_settings { assumed_gamma 1.0 max_trace_level 5 ambient_light rgb <0.1, 0.1, 0.1> }

// The right-handed frame of the scene file (the picture's x axis flipped), and its vertical
// view angle of 45 degrees as the peer's horizontal one.
camera {
    location <3, 3, 6>
    look_at <0, 0, 0>
    up y
    right -x * image_width / image_height
    angle degrees(2 * atan(tan(radians(45 / 2)) * image_width / image_height))
}
background { rgb <0.1, 0.1, 0.2> }
light_source { <5, 8, 6> color rgb <0.9, 0.9, 0.9> }
light_source { <-6, 4, 2> color rgb <0.4, 0.4, 0.5> }

box {
    <-8, -1.7, -8>, <8, -1.5, 8>
    pigment { rgb 0.6 }
    finish { ambient 0.1 diffuse 1 }
}

// The cut walls show the cube's colour, as the scene file's difference gives them.
#declare Hole = cylinder { <0, 0, -1.5>, <0, 0, 1.5>, 0.55 pigment { rgb <0.8, 0.3, 0.2> } }
difference {
    intersection {
        box { <-1, -1, -1>, <1, 1, 1> pigment { rgb <0.8, 0.3, 0.2> } }
        sphere { <0, 0, 0>, 1.35 pigment { rgb <0.2, 0.5, 0.8> } }
    }
    union {
        object { Hole }
        object { Hole rotate 90 * y }
        object { Hole rotate 90 * x }
    }
    finish { ambient 0.1 diffuse 1 specular 0.4 roughness 1 / 20 }
}

#declare Lens = intersection {
    sphere { <0, 0, 0.6>, 1 }
    sphere { <0, 0, -0.6>, 1 }
    pigment { rgb <0.3, 0.7, 0.3> }
    finish { ambient 0.1 diffuse 1 reflection 0.3 }
}
object { Lens translate <2.4, 0, 0> }
object { Lens rotate 90 * y translate <-2.4, 0, 0> }
