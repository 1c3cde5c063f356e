// The peer renderer's twin of bench/scenes/grid.sdl: 3072 spheres of radius 0.25 in a 64 x 48
// grid on a floor, every twelfth row from the sixth a row of mirror balls, the same camera and
// lights; one ray per pixel.
#version 3.7;
global_settings { assumed_gamma 1.0 max_trace_level 5 ambient_light rgb <0.15, 0.15, 0.15> }

// The right-handed frame of the scene file (the picture's x axis flipped), and its vertical
// view angle of 50 degrees as the peer's horizontal one.
camera {
    location <0, 14, 34>
    look_at <0, 0, 2>
    up y
    right -x * image_width / image_height
    angle degrees(2 * atan(tan(radians(50 / 2)) * image_width / image_height))
}
background { rgb <0.15, 0.2, 0.35> }
light_source { <16, 14, 12> color rgb <0.7, 0.7, 0.7> }
light_source { <-21.333333333333332, 9, -9.6> color rgb <0.45, 0.45, 0.5> }

box {
    <-34, -0.35, -26>, <34, -0.25, 26>
    pigment { rgb <0.7, 0.7, 0.65> }
    finish { ambient 0.1 diffuse 1 }
}

#declare Colours = array[6] { <0.8, 0.25, 0.2>, <0.25, 0.7, 0.25>, <0.25, 0.35, 0.8>,
                              <0.8, 0.75, 0.25>, <0.7, 0.3, 0.7>, <0.3, 0.75, 0.75> }
#declare Row = 0;
#while (Row < 48)
    #if (mod(Row, 12) = 5)
        #declare Look = texture {
            pigment { rgb 0.05 }
            finish { ambient 0.1 diffuse 1 specular 0.8 roughness 1 / 80 reflection 0.8 }
        }
    #else
        #declare Look = texture {
            pigment { rgb Colours[mod(Row, 6)] }
            finish { ambient 0.1 diffuse 1 specular 0.4 roughness 1 / 30 }
        }
    #end
    #declare Col = 0;
    #while (Col < 64)
        sphere { <-31.5 + Col, 0, Row - 23.5>, 0.25 texture { Look } }
        #declare Col = Col + 1;
    #end
    #declare Row = Row + 1;
#end
