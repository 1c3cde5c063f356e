// The peer renderer's twin of bench/scenes/spheres.sdl: the same floor, spheres, mirror and
// glass ball, camera and lights, one ray per pixel (render without +A), no radiosity.
#version 3.7;
global_settings { assumed_gamma 1.0 max_trace_level 5 ambient_light rgb <0.2, 0.2, 0.2> }

// The right-handed frame of the scene file: the x axis of the picture is flipped. The view
// angle of the scene file is vertical (45 degrees by default); the peer's is horizontal.
camera {
    location <0, 4, 9>
    look_at <0, 0.5, 0>
    up y
    right -x * image_width / image_height
    angle degrees(2 * atan(tan(radians(45 / 2)) * image_width / image_height))
}
background { rgb <0.2, 0.3, 0.5> }
light_source { <6, 10, 8> color rgb <0.8, 0.8, 0.8> }
light_source { <-8, 6, 4> color rgb <0.5, 0.5, 0.6> }

// The floor: the cube [-1, 1]^3 scaled by (12, 0.05, 12) about (0, -1.05, 0), with a checker
// of 0.1 in the cube's own coordinates.
box {
    <-12, -1.1, -12>, <12, -1.0, 12>
    pigment { checker rgb 0.8 rgb 0 scale <1.2, 1000, 1.2> }
    finish { ambient 0.1 diffuse 1 }
}

#macro Ball(X, Z, Colour)
    sphere {
        <X, -0.6, Z>, 0.4
        pigment { rgb Colour }
        finish { ambient 0.1 diffuse 1 specular 0.5 roughness 1 / 30 }
    }
#end
#declare Row = 0;
#while (Row < 5)
    #declare Z = -4 + 2 * Row;
    #declare Colour = array[5] { <0.7, 0.2, 0.2>, <0.2, 0.7, 0.2>, <0.2, 0.2, 0.7>,
                                 <0.7, 0.7, 0.2>, <0.7, 0.2, 0.7> }
    #declare Col = 0;
    #while (Col < 5)
        // The middle row has only its outer balls: the mirror and the glass ball sit there.
        #if (Row != 2 | Col = 0 | Col = 4)
            Ball(-4 + 2 * Col, Z, Colour[Row])
        #end
        #declare Col = Col + 1;
    #end
    #declare Row = Row + 1;
#end

sphere {
    <-1.3, 0, 0>, 1
    pigment { rgb 0.05 }
    finish { ambient 0 diffuse 1 specular 0.8 roughness 1 / 80 reflection 0.9 }
}
sphere {
    <1.3, 0, 0>, 1
    pigment { rgbt <0.05, 0.05, 0.05, 0.85> }
    finish { ambient 0 diffuse 1 specular 0.8 roughness 1 / 80 reflection 0.1 }
    interior { ior 1 / 0.67 }
}
